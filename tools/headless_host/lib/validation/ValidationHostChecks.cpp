// The checks that drive instances in a GL context: lifecycle at many
// viewports, instances side by side, frames with random parameter values,
// random host calls and the frame time (the host contract), and odd values,
// parameter indices past the end and hostile calls (hardening). Sources get
// no input and mixers two, as hosts drive them.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "host/AudioFeed.h"
#include "host/DefaultState.h"
#include "host/EntryBindings.h"
#include "host/GLContext.h"
#include "host/GLObjects.h"
#include "validation/HostCallFuzzer.h"
#include "host/HostContext.h"
#include "system/HostError.h"
#include "host/InputTexture.h"
#include "host/ObjectCensus.h"
#include "media/PerformerClip.h"
#include "host/PluginDescription.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "validation/ValidationChecks.h"
#include "validation/ValidationTarget.h"

namespace ffglhost {

// Shared by the checks that send parameter values (ValidationChecks.h).
float RandomValue(CheckContext& context, const ParameterInfo& parameter) {
  if (parameter.isOption() && !parameter.options.empty())
    return parameter.options[context.Below(static_cast<uint32_t>(parameter.options.size()))].value;
  const float low = parameter.minimum.value_or(0.0f), high = parameter.maximum.value_or(1.0f);
  return high > low ? context.Uniform(low, high) : low;
}

bool TakesNumber(const ParameterInfo& parameter) { return !parameter.takesText() && parameter.type != ffgl::kParamBuffer; }

std::string ValueText(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

namespace {

std::string SizeText(uint32_t width, uint32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

// After every call: the host's default state, both framebuffer bindings as
// the call found them (split or joined, in turn) and no GL error. A
// difference is a fault; the state is put back and the check goes on.
// One difference is a note, not a fault (JudgeReadBinding).
class StrictObserver : public CallObserver {
 public:
  StrictObserver(const HostBindings& bindings, std::function<void(const Finding&)> fault,
                 std::function<void(const Finding&)> note)
      : entry_(bindings), fault_(std::move(fault)), note_(std::move(note)) {
    Rebind(bindings);
  }
  // Where the host is ("at 64x36", "in frame 2 of the first instance"): every
  // fault and note names it after the call. "" outside any.
  std::string situation;
  void Rebind(const HostBindings& bindings) {
    entry_.Rebind(bindings);
    ApplyDefaultState(entry_.Home());
  }
  void BeforeCall(uint32_t code) override { entry_.Enter(code); }
  void AfterCall(const std::string& call) override {
    const HandedBack handedBack = JudgeReadBinding(entry_.Entered());
    if (!handedBack.note.empty()) note_({situation, handedBack.note, call});
    const std::string difference = CheckDefaultState(handedBack.expected);
    entry_.Leave();
    if (difference.empty()) return;
    ApplyDefaultState(entry_.Home());
    fault_({situation, difference, call});
  }

 private:
  EntryBindings entry_;
  std::function<void(const Finding&)> fault_, note_;
};

// Names the host's situation for the calls made while it lives.
class InSituation {
 public:
  InSituation(StrictObserver& strict, const std::string& situation) : strict_(strict), saved_(strict.situation) {
    strict.situation = situation;
  }
  ~InSituation() { strict_.situation = saved_; }
  InSituation(const InSituation&) = delete;
  InSituation& operator=(const InSituation&) = delete;

 private:
  StrictObserver& strict_;
  std::string saved_;
};

// The sound of --audio, read once per check process.
std::shared_ptr<const Sound> CheckSound(const ValidateOptions& options) {
  static const std::shared_ptr<const Sound> sound = LoadSound(options.audio);
  return sound;
}

// The second input of a mixer: the performer clip at another moment.
constexpr int kSecondInputOffset = 37;

// The host side of one GL context: the plug-in's library with the strict
// check, input pictures from the performer clip (none for a source, two for
// a mixer) and a float framebuffer.
struct Host {
  // `padding` makes the input textures that much larger than their pictures
  // (as hosts with power-of-two textures hand them over).
  Host(CheckContext& context, PluginLibrary& library, int width, int height, int inputWidth = 96, int inputHeight = 54,
       int padding = 0)
      : context(context),
        library(library),
        info(ReadPluginDescription(library)),
        inputCount(InputsToSend(info)),
        colour(ExpectedOutputColour(info)),
        target(width, height),
        clip(inputWidth, inputHeight),
        input(inputWidth, inputHeight, padding ? inputWidth + padding : 0, padding ? inputHeight + padding : 0),
        input2(inputWidth, inputHeight, padding ? inputWidth + padding : 0, padding ? inputHeight + padding : 0),
        strict(target.Home(), context.fault, context.note),
        observing(library, strict),
        audio(library, info, CheckSound(context.options)) {
    input.Upload(clip.Frame(0));
    input2.Upload(clip.Frame(kSecondInputOffset));
    ApplyDefaultState(target.Home());
  }
  // The inputs a host hands the plug-in each frame.
  std::vector<const InputTexture*> Inputs() const {
    std::vector<const InputTexture*> inputs;
    for (uint32_t i = 0; i < inputCount; ++i) inputs.push_back(i == 0 ? &input : &input2);
    return inputs;
  }
  // One frame of clip frame `index`; a refused frame or a picture that is
  // not premultiplied colour is a fault `when`.
  FrameResult Frame(PluginInstance& instance, int index, const std::string& when) {
    // In top-left orientation the inputs are handed with row 0 at the top.
    const auto picture = [this](int frame) { return topLeft ? FlipRows(clip.Frame(frame)) : clip.Frame(frame); };
    input.Upload(picture(index));
    if (inputCount > 1) input2.Upload(picture(index + kSecondInputOffset));
    ApplyDefaultState(target.Home());
    target.Fill(kTransparent);
    instance.SetTime(index / 30.0);
    instance.SetBeatInfo(120.0f, static_cast<float>(std::fmod(index / 30.0 * 2.0 / 4.0, 1.0)));
    const InSituation in(strict, when);
    audioRefusals += audio.Feed(instance, index / 30.0);
    const FrameResult result = instance.ProcessFrame(Inputs(), target.framebuffer());
    if (!result.succeeded) {
      context.fault({when, "process frame (code 17) with " + std::to_string(inputCount) + " input(s) failed"});
      return result;
    }
    const std::string invalid = InvalidPixel(target.Pixels(), target.width(), colour);
    ApplyDefaultState(target.Home());
    if (!invalid.empty()) context.fault({when, invalid});
    return result;
  }

  // De-instantiates `instance`; what the call leaves is named `when`.
  void Release(std::unique_ptr<PluginInstance>& instance, const std::string& when);

  CheckContext& context;
  PluginLibrary& library;
  PluginDescription info;
  uint32_t inputCount;
  OutputColour colour;   // what the host takes the output to be
  bool topLeft = false;  // inputs handed with row 0 at the top (capability 16 enabled)
  CheckTarget target;
  PerformerClip clip;
  InputTexture input, input2;
  StrictObserver strict;
  ScopedObserver observing;
  AudioFeed audio;        // the FFT buffer parameters get the sound's spectrum before each frame
  int audioRefusals = 0;  // sample rate and element calls the plug-in refused
};

// What the frames' FFT buffer parameters heard, for a check's detail.
std::string SoundText(const Host& host) {
  if (!host.audio.active()) return "";
  return "; sound: " + host.audio.describe() +
         (host.audioRefusals ? " (" + std::to_string(host.audioRefusals) + " calls refused)" : "");
}

// What the plug-in left in the context, by kind and count.
void ExpectNothingLeft(CheckContext& context, const ObjectCensus& before, const std::string& when) {
  const std::string left = ObjectCensus::Take().NewCountsSince(before);
  if (!left.empty()) context.fault({when, "GL objects left: " + left});
}

std::unique_ptr<PluginInstance> Instantiate(PluginLibrary& library, const FFGLViewportStruct& viewport) {
  try {
    return std::make_unique<PluginInstance>(library, viewport);
  } catch (const HostError&) {
    throw CheckFailure("instantiate (code 18) failed", "at " + SizeText(viewport.width, viewport.height));
  }
}

void Release(std::unique_ptr<PluginInstance>& instance, const std::string& when) {
  try {
    instance->Release();
  } catch (const HostError&) {
    throw CheckFailure("de-instantiate (code 19) failed " + when);
  }
  instance.reset();
}

void Host::Release(std::unique_ptr<PluginInstance>& instance, const std::string& when) {
  const InSituation in(strict, when);
  ffglhost::Release(instance, when);
}

std::string CheckViewports(CheckContext& context) {
  HostContext gl;
  PluginLibrary library(context.options.plugin);
  LibraryInitialisation initialised(library);
  struct Size {
    int width, height;
  };
  std::vector<Size> sizes = {{64, 36}, {1, 1}, {3, 5}, {17, 301}, {301, 17}, {3840, 2160}};
  if (context.options.level >= 7) sizes.insert(sizes.end(), {{2, 2}, {1, 1024}, {1920, 1080}});
  int frames = 0;
  for (const Size& size : sizes) {
    const std::string at = "at " + SizeText(size.width, size.height);
    context.step("instantiate (code 18) " + at);
    Host host(context, library, size.width, size.height);
    const InSituation in(host.strict, at);
    const ObjectCensus before = ObjectCensus::Take();
    auto instance = Instantiate(library, host.target.Viewport());
    for (int frame = 0; frame < 2; ++frame, ++frames) {
      context.step("process frame (code 17), frame " + std::to_string(frame + 1) + " " + at);
      host.Frame(*instance, frame, "in frame " + std::to_string(frame + 1) + " " + at);
    }
    host.Release(instance, at);
    ExpectNothingLeft(context, before, "after de-instantiating " + at);
  }
  return std::to_string(sizes.size()) + " viewports from 1x1 to 3840x2160, " + std::to_string(frames) + " frames";
}

std::string CheckCycles(CheckContext& context) {
  HostContext gl;
  PluginLibrary library(context.options.plugin);
  LibraryInitialisation initialised(library);
  Host host(context, library, 64, 36);
  const ObjectCensus before = ObjectCensus::Take();
  const int cycles = context.Scaled(3);
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    const std::string in = "in cycle " + std::to_string(cycle);
    const InSituation situation(host.strict, in);
    context.step("cycle " + std::to_string(cycle));
    auto instance = Instantiate(library, host.target.Viewport());
    for (int frame = 0; frame <= cycle % 3; ++frame) host.Frame(*instance, frame, in);
    if (cycle % 2 == 0) {  // a resize and back, as a host does when its output changes
      FFGLViewportStruct other{0, 0, 32, 48};
      library.Call(ffgl::kResize, MixedPointer(&other), instance->id());
      FFGLViewportStruct same = host.target.Viewport();
      library.Call(ffgl::kResize, MixedPointer(&same), instance->id());
      host.Frame(*instance, 3, in + " after a resize");
    }
    host.Release(instance, in);
  }
  ExpectNothingLeft(context, before, "after the last de-instantiation");
  return std::to_string(cycles) + " cycles of instantiate, frames, de-instantiate";
}

std::string CheckTwoInstances(CheckContext& context) {
  HostContext gl;
  PluginLibrary library(context.options.plugin);
  LibraryInitialisation initialised(library);
  Host host(context, library, 64, 36);
  const ObjectCensus before = ObjectCensus::Take();
  std::unique_ptr<PluginInstance> first, second;
  {
    const InSituation in(host.strict, "of the first instance");
    first = Instantiate(library, host.target.Viewport());
  }
  {
    // The second is made at another size and resized to the host's
    // framebuffer before it draws there, as a host does when it moves a clip
    // to an output of another size.
    const InSituation in(host.strict, "of the second instance at 48x48");
    second = Instantiate(library, {0, 0, 48, 48});
  }
  FFGLViewportStruct viewport = host.target.Viewport();
  library.Call(ffgl::kResize, MixedPointer(&viewport), second->id(), "resize (code 23) of the second instance to 64x36");
  const int frames = context.Scaled(2);
  for (int frame = 0; frame < frames; ++frame) {
    context.step("process frame (code 17), frame " + std::to_string(frame + 1));
    host.Frame(*first, frame, "of the first instance");
    host.Frame(*second, frame, "of the second instance");
  }
  // The first made goes first: the second must not depend on it.
  host.Release(first, "of the first instance");
  host.Frame(*second, frames, "of the second instance after the first was de-instantiated");
  host.Release(second, "of the second instance");
  ExpectNothingLeft(context, before, "after both instances were de-instantiated");
  return "two instances, " + std::to_string(2 * frames + 1) + " frames interleaved";
}

std::string CheckTwoContexts(CheckContext& context) {
  GLContext first, second;
  if (!first.valid() || !second.valid()) throw HostError("no OpenGL 4.1 context: " + first.error() + second.error());
  std::string error;
  if (!first.makeCurrent() || !LoadGLFunctions(&error)) throw HostError("cannot use the first context " + error);
  PluginLibrary library(context.options.plugin);
  LibraryInitialisation initialised(library);
  // Each context has its own host objects; the library's observer follows the current one.
  struct Side {
    GLContext* context;
    std::unique_ptr<Host> host;
    std::unique_ptr<ObjectCensus> before;
    std::unique_ptr<PluginInstance> instance;
  };
  Side sides[2] = {{&first, nullptr, nullptr, nullptr}, {&second, nullptr, nullptr, nullptr}};
  for (Side& side : sides) {
    side.context->makeCurrent();
    library.SetObserver(nullptr);  // the other side's observer watches the other context
    side.host = std::make_unique<Host>(context, library, 64, 36);
    side.before = std::make_unique<ObjectCensus>(ObjectCensus::Take());
  }
  // Only one observer can watch the library at a time: the current side's.
  const auto use = [&library](Side& side) {
    side.context->makeCurrent();
    library.SetObserver(&side.host->strict);
    side.host->strict.Rebind(side.host->target.Home());
  };
  for (int i = 0; i < 2; ++i) {
    use(sides[i]);
    const InSituation in(sides[i].host->strict, "in context " + std::to_string(i + 1));
    sides[i].instance = Instantiate(library, sides[i].host->target.Viewport());
  }
  const int frames = context.Scaled(2);
  for (int frame = 0; frame < frames; ++frame)
    for (int i = 0; i < 2; ++i) {
      context.step("process frame (code 17), frame " + std::to_string(frame + 1) + " in context " + std::to_string(i + 1));
      use(sides[i]);
      sides[i].host->Frame(*sides[i].instance, frame, "in context " + std::to_string(i + 1));
    }
  for (int i = 0; i < 2; ++i) {
    use(sides[i]);
    sides[i].host->Release(sides[i].instance, "in context " + std::to_string(i + 1));
    ExpectNothingLeft(context, *sides[i].before, "in context " + std::to_string(i + 1) + " after its instance went");
  }
  for (Side& side : sides) {
    side.context->makeCurrent();
    library.SetObserver(nullptr);
    side.host.reset();
  }
  first.makeCurrent();
  return "one instance in each of two contexts, " + std::to_string(2 * frames) + " frames alternating";
}

void SendValue(PluginLibrary& library, FFInstanceID instance, uint32_t index, float value) {
  SetParameterStruct record{index, MixedValue(BitsFromFloat(value))};
  // A plug-in may refuse a value; it must not misbehave either way.
  library.Call(ffgl::kSetParameter, MixedPointer(&record), instance,
               DescribeCall(ffgl::kSetParameter) + " of parameter " + std::to_string(index) + " = " + ValueText(value));
}

std::string CheckRandomParameters(CheckContext& context) {
  HostContext gl;
  PluginLibrary library(context.options.plugin);
  LibraryInitialisation initialised(library);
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
  host.Frame(*instance, 0, "at the default values (nothing set)");
  const int frames = context.Scaled(8);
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
    host.Frame(*instance, frame + 1, "in frame " + std::to_string(frame + 1) + " after " + changes);
  }
  host.Release(instance, "after the frames");
  return std::to_string(frames) + " frames of the performer clip, " + std::to_string(numeric.size()) +
         " parameters changed at random inside their ranges, inputs 96x54 in textures of 128x86; pixels judged as " +
         ColourRuleText(host.colour) + SoundText(host);
}

std::string CheckOddValues(CheckContext& context) {
  HostContext gl;
  PluginLibrary library(context.options.plugin);
  LibraryInitialisation initialised(library);
  const PluginDescription info = ReadPluginDescription(library);
  Host host(context, library, 64, 36);
  auto instance = Instantiate(library, host.target.Viewport());
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  int frames = 0;
  for (const ParameterInfo& parameter : info.parameters) {
    if (!TakesNumber(parameter)) continue;
    const float low = parameter.minimum.value_or(0.0f), high = parameter.maximum.value_or(1.0f);
    const float span = std::max(1.0f, high - low);
    const float odd[] = {nan, inf, -1e30f, -inf, 1e30f, high + 10 * span, low - 10 * span};
    constexpr int kOdd = sizeof odd / sizeof odd[0];
    // As many odd values per parameter as the level, taken in turn, so that
    // even level 1 sends every kind of odd value to some parameter.
    const int perParameter = std::min(kOdd, context.options.level);
    for (int i = 0; i < perParameter; ++i) {
      const float value = odd[(static_cast<int>(parameter.index) + i) % kOdd];
      const std::string when = "with " + parameter.name + " = " + ValueText(value);
      context.step("set parameter (code 8) of " + parameter.name + " (index " + std::to_string(parameter.index) +
                   ") = " + ValueText(value) + ", then process frame (code 17)");
      SendValue(library, instance->id(), parameter.index, value);
      host.Frame(*instance, frames++, when);
    }
    SendValue(library, instance->id(), parameter.index, parameter.defaultValue.value_or(0.0f));
  }
  // Everything odd at once, and an odd clock.
  for (float value : {nan, inf, -inf}) {
    for (const ParameterInfo& parameter : info.parameters)
      if (TakesNumber(parameter)) SendValue(library, instance->id(), parameter.index, value);
    context.step("process frame (code 17) with every parameter " + ValueText(value));
    host.Frame(*instance, frames++, "with every parameter " + ValueText(value));
  }
  for (double seconds : {static_cast<double>(nan), static_cast<double>(inf), -1e300, 1e300}) {
    const InSituation in(host.strict, "with the host time " + ValueText(float(seconds)));
    context.step("set time (code 20) to " + ValueText(float(seconds)) + ", beat info (code 38) NaN bpm");
    library.Call(ffgl::kSetTime, MixedPointer(&seconds), instance->id());
    SetBeatInfoStruct beat{nan, inf};
    library.Call(ffgl::kSetBeatInfo, MixedPointer(&beat), instance->id());
    context.step("process frame (code 17) with the host time " + ValueText(float(seconds)));
    const FrameResult result = instance->ProcessFrame(host.Inputs(), host.target.framebuffer());
    ++frames;
    const std::string invalid = InvalidPixel(host.target.Pixels(), host.target.width(), host.colour);
    ApplyDefaultState(host.target.Home());
    if (!result.succeeded) context.fault("process frame (code 17) failed with the host time " + ValueText(float(seconds)));
    if (!invalid.empty()) context.fault(invalid + " with the host time " + ValueText(float(seconds)));
  }
  host.Release(instance, "after the odd values");
  return std::to_string(frames) + " frames with NaN, infinite and far out-of-range values";
}

// How a value read back (code 9) may differ from the value set (code 8).
// Hosts read values back to show them: float rounding, or a plug-in that
// stores a standard parameter in steps (a count of buckets), is no fault. A
// value outside the range, not finite, or another parameter's is.
constexpr float kReadBackClose = 1e-4f;  // of the range: float rounding
constexpr float kWidestStep = 0.5f;      // of the range: no quantiser is coarser
constexpr int kReadBackRounds = 3;

struct RangedParameter {
  const ParameterInfo* info;
  float low, high;
  float Close() const { return kReadBackClose * std::max(1.0f, high - low); }
  std::vector<std::pair<float, float>> seen;  // (set, read back), each round
};

// Every ranged standard parameter is set to a distinct value, then each is
// read back; a value that is not close to what was set must be inside the
// range, nobody else's, and a step the plug-in keeps (set again, it reads
// the same), and the steps must rise with the value.
int CheckReadBack(CheckContext& context, PluginLibrary& library, PluginInstance& instance,
                  std::vector<RangedParameter>& ranged) {
  int checked = 0;
  for (int round = 0; round < kReadBackRounds; ++round) {
    std::vector<float> sent;
    for (RangedParameter& parameter : ranged) {
      sent.push_back(RandomValue(context, *parameter.info));
      context.step("set parameter (code 8) of " + parameter.info->name + " = " + ValueText(sent.back()));
      SendValue(library, instance.id(), parameter.info->index, sent.back());
    }
    for (size_t i = 0; i < ranged.size(); ++i) {
      RangedParameter& parameter = ranged[i];
      const std::string& name = parameter.info->name;
      context.step("get parameter (code 9) of " + name);
      const float back = instance.CurrentValue(parameter.info->index);
      ++checked;
      const std::string read =
          name + " was set to " + ValueText(sent[i]) + " but reads " + ValueText(back) + " (get parameter, code 9)";
      if (!std::isfinite(back)) {
        context.fault(read + ": not a finite number");
        continue;
      }
      if (back < parameter.low - parameter.Close() || back > parameter.high + parameter.Close()) {
        context.fault(read + ", outside its range " + ValueText(parameter.low) + " .. " + ValueText(parameter.high));
        continue;
      }
      parameter.seen.push_back({sent[i], back});
      if (std::fabs(back - sent[i]) <= parameter.Close()) continue;
      bool other = false;
      for (size_t j = 0; j < ranged.size() && !other; ++j)
        if (j != i && std::fabs(back - sent[j]) <= ranged[j].Close()) {
          context.fault(read + ", the value set on " + ranged[j].info->name);
          other = true;
        }
      if (other) continue;
      if (std::fabs(back - sent[i]) > kWidestStep * (parameter.high - parameter.low)) {
        context.fault(read + ", further from it than any step of its range");
        continue;
      }
      // A stored step is kept: set to it, the parameter reads it again.
      SendValue(library, instance.id(), parameter.info->index, back);
      const float again = instance.CurrentValue(parameter.info->index);
      if (!(std::fabs(again - back) <= parameter.Close()))
        context.fault(read + "; set to " + ValueText(back) + ", it reads " + ValueText(again) + ": no step it keeps");
    }
  }
  // Larger values never read back smaller.
  for (RangedParameter& parameter : ranged) {
    std::sort(parameter.seen.begin(), parameter.seen.end());
    for (size_t k = 1; k < parameter.seen.size(); ++k)
      if (parameter.seen[k].second < parameter.seen[k - 1].second - parameter.Close())
        context.fault(parameter.info->name + " set to " + ValueText(parameter.seen[k - 1].first) + " reads " +
                      ValueText(parameter.seen[k - 1].second) + " but set to " + ValueText(parameter.seen[k].first) +
                      " reads " + ValueText(parameter.seen[k].second) + " (get parameter, code 9)");
  }
  return checked;
}

std::string CheckInstanceParameterCalls(CheckContext& context) {
  HostContext gl;
  PluginLibrary library(context.options.plugin);
  LibraryInitialisation initialised(library);
  const PluginDescription info = ReadPluginDescription(library);
  Host host(context, library, 32, 32);
  auto instance = Instantiate(library, host.target.Viewport());
  std::vector<RangedParameter> ranged;
  for (const ParameterInfo& parameter : info.parameters)
    if (parameter.type == ffgl::kParamStandard && parameter.minimum && parameter.maximum &&
        std::isfinite(*parameter.minimum) && std::isfinite(*parameter.maximum) &&
        *parameter.minimum < *parameter.maximum)
      ranged.push_back({&parameter, *parameter.minimum, *parameter.maximum, {}});
  const int checked = CheckReadBack(context, library, *instance, ranged);
  // Every parameter's display text (code 7) is a printable text or none.
  for (const ParameterInfo& parameter : info.parameters) {
    context.step("parameter display (code 7) of " + parameter.name);
    const FFMixed text = library.CallWithValue(ffgl::kGetParameterDisplay, parameter.index, instance->id());
    if (Failed(text) || !text.PointerValue) continue;
    const char* display = static_cast<const char*>(text.PointerValue);
    for (size_t i = 0; i < 256 && display[i]; ++i)
      if (display[i] < 0x20 || display[i] > 0x7E) {
        if (static_cast<unsigned char>(display[i]) >= 0x80) continue;  // UTF-8
        context.fault(parameter.name + "'s display text (code 7) has an unprintable character at " + std::to_string(i));
        break;
      }
  }
  host.Frame(*instance, 0, "after the parameter calls");
  host.Release(instance, "after the parameter calls");
  return std::to_string(checked) +
         " values read back as set (within 1e-4 of the range) or as a step the plug-in keeps; display texts printable";
}

// Hardening: codes 7, 8 and 9 past the last parameter. A plug-in may fail
// them or answer harmlessly (code 9 past the end answers 0.0 on the common
// SDK classes: its bits equal success, so that answer is not judged); it
// must not crash, leave GL state behind or hand back what lies past its list.
std::string CheckInstanceIndices(CheckContext& context) {
  HostContext gl;
  PluginLibrary library(context.options.plugin);
  LibraryInitialisation initialised(library);
  const PluginDescription info = ReadPluginDescription(library);
  Host host(context, library, 32, 32);
  auto instance = Instantiate(library, host.target.Viewport());
  const uint32_t count = static_cast<uint32_t>(info.parameters.size());
  for (uint32_t index : {count, count + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    const std::string past = " of the index " + std::to_string(index) + " (there are " + std::to_string(count) + ")";
    SetParameterStruct record{index, MixedValue(BitsFromFloat(0.5f))};
    context.step("set parameter (code 8)" + past);
    library.Call(ffgl::kSetParameter, MixedPointer(&record), instance->id());
    context.step("get parameter (code 9)" + past);
    library.CallWithValue(ffgl::kGetParameter, index, instance->id());
    context.step("parameter display (code 7)" + past);
    const FFMixed text = library.CallWithValue(ffgl::kGetParameterDisplay, index, instance->id());
    if (!Failed(text) && text.PointerValue) {
      const char* display = static_cast<const char*>(text.PointerValue);
      for (size_t i = 0; i < 256 && display[i]; ++i)
        if (static_cast<unsigned char>(display[i]) < 0x20) {
          context.fault("parameter display (code 7)" + past + " answers unprintable bytes: it reads past its list");
          break;
        }
    }
  }
  host.Frame(*instance, 0, "after the calls past the last parameter");
  host.Release(instance, "after the calls past the last parameter");
  return "codes 7, 8 and 9 past the last parameter answered harmlessly";
}

// Random host calls in rounds, the GL state checked after every call.
std::string RunHostCalls(CheckContext& context, FuzzCalls kind, int rounds) {
  HostContext gl;
  PluginLibrary library(context.options.plugin);
  LibraryInitialisation initialised(library);
  const uint32_t inputCount = InputsToSend(ReadPluginDescription(library));
  CheckTarget target(64, 36);
  PerformerClip clip(64, 36);
  InputTexture input(64, 36);
  input.Upload(clip.Frame(5));
  GLuint stale = 0;
  {
    GLTexture deleted;
    stale = deleted.id();
  }
  const HostBindings bindings = target.Home();
  ApplyDefaultState(bindings);
  const ObjectCensus before = ObjectCensus::Take();
  FuzzHostObjects objects;
  objects.inputTexture = input.id();
  objects.inputWidth = 64;
  objects.inputHeight = 36;
  objects.staleTexture = stale;
  objects.hostFramebuffer = target.framebuffer();
  objects.viewport = target.Viewport();
  objects.inputCount = inputCount;
  PlugMainFunc plugMain = library.plugMain();
  int calls = 0;
  for (int round = 1; round <= rounds; ++round) {
    const uint64_t roundSeed = context.random();
    const std::vector<uint8_t> bytes = SeededFuzzBytes(roundSeed, 2048);
    FuzzBytes stream(bytes.data(), bytes.size());
    HostCallFuzzer fuzzer(
        plugMain, objects,
        [&](const std::string& call) {
          const std::string difference = CheckDefaultState(bindings);
          if (difference.empty()) return;
          ApplyDefaultState(bindings);
          context.fault({"round " + std::to_string(round) + ", " + call, difference});
        },
        [&](const std::string& call) { context.step("round " + std::to_string(round) + ", " + call); }, kind);
    fuzzer.Run(stream, 40);
    fuzzer.Finish();
    calls += fuzzer.callsMade();
  }
  ExpectNothingLeft(context, before, "after the random calls and the de-instantiation of every instance");
  return std::to_string(calls) + " random host calls in " + std::to_string(rounds) + " rounds";
}

std::string CheckHostCalls(CheckContext& context) {
  return RunHostCalls(context, FuzzCalls::HostContract, context.Scaled(2)) +
         " (time, beat, host info, sample rate, resize, connect, events, thumbnail, element values, frames)";
}

std::string CheckHostileCalls(CheckContext& context) {
  return RunHostCalls(context, FuzzCalls::Hostile, context.Scaled(4)) +
         " (unknown and stale instances, null records, lying texture records, absurd sizes)";
}

// Code 46 as hosts call it: first with no event buffer for the count, then
// with a buffer of that many events. Each event names a parameter, and its
// flags mean what the plug-in's declared API minor version says they mean.
struct EventFlag {
  uint64_t bit;
  uint32_t sinceMinor;
  const char* meaning;
};
constexpr EventFlag kEventFlags[] = {
    {0x01, 0, "visibility"}, {0x02, 3, "display name"}, {0x04, 3, "value"}, {0x08, 3, "option elements"}};
constexpr uint32_t kMaxEvents = 65536;

void CheckEvents(CheckContext& context, PluginLibrary& library, PluginInstance& instance, const PluginDescription& info,
                 const std::string& when, int& seen) {
  GetParamEventsStruct count{0, nullptr};
  context.step("parameter events (code 46) with no event buffer " + when);
  if (Failed(library.CallWithPointer(ffgl::kGetParameterEvents, &count, instance.id()))) return;
  if (count.numEvents == 0) return;
  if (count.numEvents > kMaxEvents) {
    context.fault("parameter events (code 46) with no event buffer answers " + std::to_string(count.numEvents) +
                  " events " + when);
    return;
  }
  const uint32_t room = count.numEvents;
  std::vector<ParamEventStruct> events(room + 1, ParamEventStruct{0xA5A5A5A5u, 0xA5A5A5A5A5A5A5A5ull});
  GetParamEventsStruct request{room, events.data()};
  const std::string call = "parameter events (code 46) into a buffer of " + std::to_string(room) + " events " + when;
  context.step(call);
  if (Failed(library.CallWithPointer(ffgl::kGetParameterEvents, &request, instance.id()))) return;
  if (request.numEvents > room || events[room].ParameterNumber != 0xA5A5A5A5u)
    context.fault(call + " reports " + std::to_string(request.numEvents) + " events: more than the buffer holds");
  uint64_t allowed = 0;
  for (const EventFlag& flag : kEventFlags)
    if (info.apiMinor >= flag.sinceMinor) allowed |= flag.bit;
  const std::string api = "API " + std::to_string(info.apiMajor) + "." + std::to_string(info.apiMinor);
  for (uint32_t i = 0; i < std::min(request.numEvents, room); ++i, ++seen) {
    const ParamEventStruct& event = events[i];
    char flags[24];
    std::snprintf(flags, sizeof flags, "0x%llx", static_cast<unsigned long long>(event.eventFlags));
    if (event.ParameterNumber >= info.parameters.size())
      context.fault(call + ": event " + std::to_string(i) + " names parameter " +
                    std::to_string(event.ParameterNumber) + ", which does not exist (there are " +
                    std::to_string(info.parameters.size()) + ")");
    if (event.eventFlags == 0 || (event.eventFlags & ~allowed) != 0) {
      std::string meanings;
      for (const EventFlag& flag : kEventFlags)
        if (allowed & flag.bit) meanings += (meanings.empty() ? "" : ", ") + std::string(flag.meaning);
      context.fault(call + ": event " + std::to_string(i) + " has the flags " + flags + "; " + api + " defines only " +
                    meanings);
    }
  }
}

std::string CheckParameterEvents(CheckContext& context) {
  HostContext gl;
  PluginLibrary library(context.options.plugin);
  LibraryInitialisation initialised(library);
  const PluginDescription info = ReadPluginDescription(library);
  Host host(context, library, 32, 32);
  auto instance = Instantiate(library, host.target.Viewport());
  int events = 0;
  CheckEvents(context, library, *instance, info, "after instantiation", events);
  const int frames = context.Scaled(2);
  for (int frame = 0; frame < frames; ++frame) {
    for (const ParameterInfo& parameter : info.parameters)
      if (TakesNumber(parameter) && context.Below(2))
        SendValue(library, instance->id(), parameter.index, RandomValue(context, parameter));
    host.Frame(*instance, frame, "in frame " + std::to_string(frame + 1));
    CheckEvents(context, library, *instance, info, "after frame " + std::to_string(frame + 1), events);
  }
  host.Release(instance, "after the parameter events");
  return std::to_string(events) + " parameter events over " + std::to_string(frames) +
         " frames; indices and flags as API " + std::to_string(info.apiMajor) + "." + std::to_string(info.apiMinor) +
         " defines them";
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
  HostContext gl;
  PluginLibrary library(context.options.plugin);
  LibraryInitialisation initialised(library);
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

std::string CheckTiming(CheckContext& context) {
  HostContext gl;
  PluginLibrary library(context.options.plugin);
  LibraryInitialisation initialised(library);
  // Measured, never judged: the other checks judge the pictures and the
  // state, and a slow plug-in stops after the time budget, not at the
  // validator's time limit.
  CheckContext quiet = context;
  quiet.fault = [](const Finding&) {};
  Host host(quiet, library, 640, 360, 640, 360);
  auto instance = Instantiate(library, host.target.Viewport());
  const auto frameTime = [&](int index) {
    host.input.Upload(host.clip.Frame(index));
    ApplyDefaultState(host.target.Home());
    instance->SetTime(index / 30.0);
    const double ms = instance->ProcessFrame(host.Inputs(), host.target.framebuffer()).milliseconds;
    ApplyDefaultState(host.target.Home());
    return ms;
  };
  for (int frame = 0; frame < 2; ++frame) frameTime(frame);
  constexpr double kBudgetMilliseconds = 60000.0;
  const int wanted = context.Scaled(4);
  int frames = 0;
  double total = 0.0, worst = 0.0;
  while (frames < wanted && (frames < 2 || total < kBudgetMilliseconds)) {
    context.step("timed frame " + std::to_string(frames + 1));
    const double ms = frameTime(frames + 2);
    total += ms;
    worst = std::max(worst, ms);
    ++frames;
  }
  try {
    instance->Release();
  } catch (const HostError&) {
  }
  char text[160];
  std::snprintf(text, sizeof text, "640x360: mean %.2f ms, worst %.2f ms per frame over %d frames (reported, not judged)",
                total / frames, worst, frames);
  return text;
}

}  // namespace

void AddHostChecks(std::vector<CheckDefinition>& checks) {
  constexpr CheckKind kContract = CheckKind::Contract, kHardening = CheckKind::Hardening;
  checks.push_back({"parameters.instance-calls", kContract, true, CheckInstanceParameterCalls});
  checks.push_back({"lifecycle.viewports", kContract, true, CheckViewports});
  checks.push_back({"lifecycle.cycles", kContract, true, CheckCycles});
  checks.push_back({"lifecycle.two-instances", kContract, true, CheckTwoInstances});
  checks.push_back({"lifecycle.two-contexts", kContract, true, CheckTwoContexts});
  checks.push_back({"frames.random-parameters", kContract, true, CheckRandomParameters});
  checks.push_back({"calls.host-calls", kContract, true, CheckHostCalls});
  checks.push_back({"calls.parameter-events", kContract, true, CheckParameterEvents});
  checks.push_back({"frames.top-left", kContract, true, CheckTopLeft});
  checks.push_back({"hardening.instance-indices", kHardening, true, CheckInstanceIndices});
  checks.push_back({"hardening.odd-values", kHardening, true, CheckOddValues});
  checks.push_back({"hardening.host-calls", kHardening, true, CheckHostileCalls});
  checks.push_back({"timing.frames", CheckKind::Reported, true, CheckTiming});
}

}  // namespace ffglhost
