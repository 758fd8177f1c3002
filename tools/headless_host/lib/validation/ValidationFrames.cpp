// The frames group: pictures drawn with random parameter values and at the
// corners of their ranges, the same pictures at the same host times, and
// top-left orientation. Sources get no input and mixers two, as hosts drive
// them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

#include "host/PluginDescription.h"
#include "validation/CheckGroup.h"
#include "validation/HostCheck.h"
#include "validation/ParameterValues.h"
#include "validation/StartFrameTime.h"
#include "validation/StrictHost.h"

namespace ffglhost {

namespace {

// An end of a parameter's range: its lowest or highest option value, or
// its range (0..1 when it gives none).
float RangeEnd(const ParameterInfo& parameter, bool high) {
  if (parameter.isOption() && !parameter.options.empty()) {
    const auto byValue = [](const auto& a, const auto& b) { return a.value < b.value; };
    const auto ends = std::minmax_element(parameter.options.begin(), parameter.options.end(), byValue);
    return (high ? ends.second : ends.first)->value;
  }
  return high ? parameter.maximum.value_or(1.0f) : parameter.minimum.value_or(0.0f);
}

// Every parameter at an end of its range: the first at its maximum or its
// minimum, the others at the same end or, `alternating`, at the other end
// than the one before.
struct Corner {
  const char* name;
  bool firstHigh, alternating;
};
constexpr Corner kCorners[] = {
    {"every parameter at its minimum", false, false},
    {"every parameter at its maximum", true, false},
    {"the parameters at alternate ends (the first at its minimum)", false, true},
    {"the parameters at alternate ends (the first at its maximum)", true, true},
};

std::string CheckRandomParameters(CheckContext& context) {
  HostCheck fixture(context);
  PluginLibrary& library = fixture.library;
  const PluginDescription info = ReadPluginDescription(library);
  std::vector<const ParameterInfo*> numeric;
  for (const ParameterInfo& parameter : info.parameters)
    if (TakesNumber(parameter)) numeric.push_back(&parameter);
  // Input textures larger than their pictures, as hosts with power-of-two
  // textures hand them: 96x54 inside 128x86.
  constexpr int kPadding = 32;
  Host host(context, library, 96, 54, 96, 54, kPadding);
  auto instance = Instantiate(library, host.target.Viewport());
  // A fault at the default values is reported as such, not blamed on the
  // values set later.
  context.step("process frame (code 17), frame 0 at the default values");
  StartFrameTime start;
  start.Add(host.Frame(*instance, 0, "at the default values (nothing set)").milliseconds);
  int frames = context.Scaled(8);
  for (int frame = 0; frame < frames; ++frame) {
    std::string changes;
    for (int change = 0; change < 3 && !numeric.empty(); ++change) {
      const ParameterInfo& parameter = *numeric[context.Below(static_cast<uint32_t>(numeric.size()))];
      const float value = RandomValue(context, parameter);
      context.step("set parameter (code 8) of " + parameter.name + " = " + ValueText(value) + " before frame " +
                   std::to_string(frame + 1));
      SendValue(library, instance->id(), parameter.index, value);
      changes += (changes.empty() ? "" : ", ") + parameter.name + "=" + ValueText(value);
    }
    context.step("process frame (code 17), frame " + std::to_string(frame + 1) + " after " + changes);
    const double ms =
        host.Frame(*instance, frame + 1, "in frame " + std::to_string(frame + 1) + " after " + changes).milliseconds;
    if (start.Add(ms)) frames = context.Sized(frames, start.Milliseconds(), "frames", 1.0, 2);
  }
  // Random values never put every parameter at an end of its range at once:
  // the corners, as a user who pulls every control to a stop sends them.
  for (const Corner& corner : kCorners) {
    for (size_t i = 0; i < numeric.size(); ++i) {
      const ParameterInfo& parameter = *numeric[i];
      const bool high = corner.alternating && i % 2 == 1 ? !corner.firstHigh : corner.firstHigh;
      SendValue(library, instance->id(), parameter.index, RangeEnd(parameter, high));
    }
    context.step(std::string("process frame (code 17) with ") + corner.name);
    host.Frame(*instance, frames + 1, std::string("with ") + corner.name);
  }
  host.Release(instance, "after the frames");
  return std::to_string(frames) + " frames of the performer clip, " + std::to_string(numeric.size()) +
         " parameters changed at random inside their ranges, then at " + std::to_string(std::size(kCorners)) +
         " corners of their ranges; inputs 96x54 in textures of 128x86; pixels judged as " +
         ColourRuleText(host.colour) + SoundText(host);
}

// Mean absolute difference of two pictures of one size; `flipped` compares
// `b` upside down.
double MeanDifference(const std::vector<float>& a, const std::vector<float>& b, int width, int height, bool flipped) {
  double sum = 0.0;
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    const float* p = &a[y * row];
    const float* q = &b[(flipped ? height - 1 - y : y) * row];
    for (size_t i = 0; i < row; ++i) sum += std::fabs(static_cast<double>(p[i]) - q[i]);
  }
  return sum / static_cast<double>(a.size());
}

// A plug-in that claims top-left orientation (capability 16) is switched to
// it with code 49; its inputs are then handed with row 0 at the top, and it
// must draw its output the same way: the picture of a bottom-left instance
// upside down. Only a clear verdict is a fault: the top-left picture must be
// nearer the bottom-left one than its flip, by far.
std::string CheckTopLeft(CheckContext& context) {
  HostCheck fixture(context);
  PluginLibrary& library = fixture.library;
  if (library.CallWithValue(ffgl::kGetPluginCaps, ffgl::kCapTopLeftTextureOrientation).UIntValue != 1)
    return "top-left orientation not claimed (capability 16 answers 0)";
  Host host(context, library, 64, 36, 64, 36);
  constexpr int kFrame = 12;
  context.step("process frame (code 17) in bottom-left orientation");
  std::unique_ptr<PluginInstance> plain, instance;
  {
    const InSituation in(host.strict, "in bottom-left orientation");
    plain = Instantiate(library, host.target.Viewport());
  }
  host.Frame(*plain, kFrame, "in bottom-left orientation");
  const std::vector<float> bottomLeft = host.target.Pixels();
  host.Release(plain, "in bottom-left orientation");
  const InSituation inTopLeft(host.strict, "in top-left orientation");
  instance = Instantiate(library, host.target.Viewport());
  context.step("enable capability (code 49) 16, top-left orientation");
  if (Failed(library.CallWithValue(ffgl::kEnablePluginCap, ffgl::kCapTopLeftTextureOrientation, instance->id())))
    throw CheckFailure("capability 16 (top-left orientation) answers 1, but enabling it (code 49) fails");
  host.topLeft = true;
  context.step("process frame (code 17) in top-left orientation");
  host.Frame(*instance, kFrame, "in top-left orientation");
  const std::vector<float> topLeft = host.target.Pixels();
  host.topLeft = false;
  host.Release(instance, "in top-left orientation");
  const int width = host.target.width(), height = host.target.height();
  const double toFlipped = MeanDifference(topLeft, bottomLeft, width, height, true);
  const double toSame = MeanDifference(topLeft, bottomLeft, width, height, false);
  constexpr double kClearlyFlipped = 2.0 / 255.0;
  char text[200];
  std::snprintf(text, sizeof text,
                "(mean difference %.4f from the bottom-left picture upside down, %.4f from it as it is)", toFlipped,
                toSame);
  if (toFlipped > kClearlyFlipped && toSame < 0.5 * toFlipped)
    context.fault(std::string("top-left orientation enabled (code 49), the output is drawn bottom-left ") + text);
  return std::string("top-left orientation enabled with code 49; inputs and output row 0 at the top ") + text;
}

// A plug-in that takes the host's time (capability 5, set time) is drawn
// twice from a fresh instance at the same host times, with the same inputs
// and values: a host that records, renders again or previews expects the
// same pictures. A plug-in that animates on another clock still draws a valid
// picture, so a difference is a note; but checks that compare pictures may
// judge it differently from run to run, and the note says so.
std::string CheckHostTime(CheckContext& context) {
  HostCheck fixture(context);
  PluginLibrary& library = fixture.library;
  if (library.CallWithValue(ffgl::kGetPluginCaps, ffgl::kCapSetTime).UIntValue != 1)
    return "the host's time not taken (capability 5 answers 0): not compared";
  Host host(context, library, 64, 36);
  constexpr int kFirstFrame = 20, kFrames = 3;
  std::vector<float> pictures[2][kFrames];
  for (int run = 0; run < 2; ++run) {
    const std::string which = run == 0 ? "the first instance" : "the second instance";
    context.step("instantiate (code 18) " + which);
    auto instance = Instantiate(library, host.target.Viewport());
    for (int frame = 0; frame < kFrames; ++frame) {
      context.step("process frame (code 17) of " + which + " at the host time " +
                   ValueText(static_cast<float>((kFirstFrame + frame) / 30.0)));
      host.Frame(*instance, kFirstFrame + frame, "of " + which);
      pictures[run][frame] = host.target.Pixels();
    }
    Release(instance, "of " + which);
  }
  constexpr float kVisible = 0.5f / 255.0f;
  const std::string compared = "two instances drew " + std::to_string(kFrames) + " frames at the same host times";
  for (int frame = 0; frame < kFrames; ++frame) {
    const std::string difference = PictureDifference(pictures[0][frame], pictures[1][frame], host.target.width(),
                                                     kVisible, "where the first instance drew it");
    if (difference.empty()) continue;
    context.note("at the host time " + ValueText(static_cast<float>((kFirstFrame + frame) / 30.0)) +
                 " (set time, code 20) a second instance drew another picture: " + difference +
                 ". The plug-in takes the host's time but animates on another clock, so the same host times do "
                 "not repeat its pictures, and the verdicts of checks that compare pictures may vary from run to run");
    return compared + ": other pictures";
  }
  return compared + ": the same pictures";
}

}  // namespace

void AddFrameChecks(GroupChecks& group) {
  group.Add("random-parameters", CheckRandomParameters,
            "a host draws every frame with the values its controls send, the ends of every range included, and "
            "composites the picture as the colour it expects");
  group.Add("host-time", CheckHostTime,
            "a host that sends its time (set time) records, renders again and previews expecting the same host times "
            "to draw the same pictures; another clock is a note, the pictures themselves are judged by the other "
            "checks");
}

void AddOrientationChecks(GroupChecks& group) {
  group.Add("top-left", CheckTopLeft,
            "a host that switched a plug-in to top-left orientation hands its inputs and takes its output row 0 at "
            "the top");
}

}  // namespace ffglhost
