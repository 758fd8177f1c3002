// The checks that drive instances in a GL context: lifecycle at many
// viewports, instances side by side, frames with random parameter values,
// random host calls and the frame time (the host contract), and odd values,
// parameter indices past the end and hostile calls (hardening). Sources get
// no input and mixers two, as hosts drive them.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>

#include "host/AudioFeed.h"
#include "host/DefaultState.h"
#include "host/EntryBindings.h"
#include "host/GLContext.h"
#include "host/GLObjects.h"
#include "host/HostContext.h"
#include "host/InputTexture.h"
#include "host/ObjectCensus.h"
#include "host/PluginDescription.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "media/PerformerClip.h"
#include "system/HostError.h"
#include "validation/HostCallFuzzer.h"
#include "validation/TextRule.h"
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
// What one sized loop of a check may spend on frames, per level: 25 s at the
// default level, whatever the plug-in's frame time.
constexpr double kFrameBudgetSecondsPerLevel = 5.0;
}  // namespace

namespace {
// The time of a frame at a check's start: the quicker of its first two, as
// the first often compiles programs and makes targets.
class StartFrameTime {
 public:
  // Adds a frame's time; true when it was the second.
  bool Add(double milliseconds) {
    fastest_ = std::min(fastest_, milliseconds);
    return ++frames_ == 2;
  }
  double Milliseconds() const { return fastest_; }

 private:
  double fastest_ = std::numeric_limits<double>::infinity();
  int frames_ = 0;
};
}  // namespace

int CheckContext::Sized(int planned, double frameMilliseconds, const char* what, double framesEach, int minimum) {
  const double budget = kFrameBudgetSecondsPerLevel * options.level;
  const double seconds = std::max(0.0, frameMilliseconds) / 1000.0 * std::max(1.0, framesEach);
  if (planned <= minimum || seconds * planned <= budget) return planned;
  const int sized = std::max(minimum, static_cast<int>(budget / seconds));
  char text[160];
  std::snprintf(text, sizeof text, "%s%d of %d %s (a frame took %.2f s)", sizing.empty() ? "" : ", ", sized, planned,
                what, frameMilliseconds / 1000.0);
  sizing += text;
  return sized;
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
  // The framebuffer is filled with `fill` first (transparent, as hosts clear it).
  FrameResult Frame(PluginInstance& instance, int index, const std::string& when, const float* fill = kTransparent) {
    // In top-left orientation the inputs are handed with row 0 at the top.
    const auto picture = [this](int frame) { return topLeft ? FlipRows(clip.Frame(frame)) : clip.Frame(frame); };
    input.Upload(picture(index));
    if (inputCount > 1) input2.Upload(picture(index + kSecondInputOffset));
    ApplyDefaultState(target.Home());
    target.Fill(fill);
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
  int cycles = context.Scaled(3);
  StartFrameTime start;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    const std::string in = "in cycle " + std::to_string(cycle);
    const InSituation situation(host.strict, in);
    context.step("cycle " + std::to_string(cycle));
    auto instance = Instantiate(library, host.target.Viewport());
    for (int frame = 0; frame <= cycle % 3; ++frame) {
      const double ms = host.Frame(*instance, frame, in).milliseconds;
      // A cycle draws two or three frames.
      if (start.Add(ms)) cycles = context.Sized(cycles, start.Milliseconds(), "cycles", 2.5, 2);
    }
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

// A colour no plug-in draws by chance (exact in a float framebuffer): a
// pixel that keeps it after a frame is one the plug-in did not draw.
constexpr float kUndrawn[4] = {0.1171875f, 0.3515625f, 0.8046875f, 1.0f};

// The drawn part of a picture filled with kUndrawn before the frame: the
// pixels still undrawn and the corner of the rectangle the drawn ones span.
struct Coverage {
  size_t undrawn = 0;
  int drawnWidth = 0, drawnHeight = 0;
};
Coverage CoverageOf(const std::vector<float>& pixels, int width) {
  Coverage coverage;
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
    if (pixels[i] == kUndrawn[0] && pixels[i + 1] == kUndrawn[1] && pixels[i + 2] == kUndrawn[2] &&
        pixels[i + 3] == kUndrawn[3]) {
      ++coverage.undrawn;
      continue;
    }
    const int x = static_cast<int>(i / 4 % static_cast<size_t>(width)), y = static_cast<int>(i / 4 / width);
    coverage.drawnWidth = std::max(coverage.drawnWidth, x + 1);
    coverage.drawnHeight = std::max(coverage.drawnHeight, y + 1);
  }
  return coverage;
}

// The sizes a host resizes an instance through (code 23): made at the first,
// then up to a host's usual output and down below where it began.
struct ResizeStep {
  int width, height;
};
constexpr ResizeStep kResizeSteps[] = {{160, 90}, {1920, 1080}, {48, 27}};

// A host resizes an instance when its output changes size; the picture must
// fill the new viewport, as it fills the one it was made at. Judged only for
// a plug-in that draws its whole viewport at the size it was made at.
std::string CheckResize(CheckContext& context) {
  HostContext gl;
  PluginLibrary library(context.options.plugin);
  LibraryInitialisation initialised(library);
  // A host framebuffer of each size; the library's observer follows the one in use.
  std::vector<std::unique_ptr<Host>> hosts;
  for (const ResizeStep& step : kResizeSteps)
    hosts.push_back(std::make_unique<Host>(context, library, step.width, step.height));
  const auto use = [&library](Host& host) {
    library.SetObserver(&host.strict);
    host.strict.Rebind(host.target.Home());
  };
  use(*hosts[0]);
  const std::string made = SizeText(kResizeSteps[0].width, kResizeSteps[0].height);
  context.step("instantiate (code 18) at " + made);
  auto instance = Instantiate(library, hosts[0]->target.Viewport());
  std::string detail;
  for (size_t i = 0; i < hosts.size(); ++i) {
    Host& host = *hosts[i];
    const std::string size = SizeText(host.target.width(), host.target.height());
    std::string when = "at " + size + ", the size it was made at";
    if (i > 0) {
      use(host);
      when = "after a resize (code 23) from " + SizeText(hosts[i - 1]->target.width(), hosts[i - 1]->target.height()) +
             " to " + size;
      FFGLViewportStruct viewport = host.target.Viewport();
      context.step("resize (code 23) to " + size);
      library.Call(ffgl::kResize, MixedPointer(&viewport), instance->id(), "resize (code 23) to " + size);
    }
    context.step("process frame (code 17) " + when);
    if (!host.Frame(*instance, static_cast<int>(i), when, kUndrawn).succeeded) continue;
    const Coverage coverage = CoverageOf(host.target.Pixels(), host.target.width());
    if (coverage.undrawn == 0) continue;
    if (i == 0) {  // it leaves part of its viewport as it was: a resize cannot be judged by what it draws
      detail = "; the plug-in leaves part of its viewport undrawn at " + made + ", so its coverage is not judged";
      break;
    }
    context.fault(when + ": " + std::to_string(coverage.undrawn) + " of " +
                  std::to_string(static_cast<size_t>(host.target.width()) * host.target.height()) +
                  " pixels not drawn, the picture spans " + SizeText(coverage.drawnWidth, coverage.drawnHeight) +
                  ": it does not fill the new viewport");
  }
  use(*hosts[0]);
  Release(instance, "after the resizes");
  library.SetObserver(nullptr);
  return "instantiated at " + made + ", resized to 1920x1080 and down to 48x27: the picture fills each viewport" +
         detail;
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
  int frames = context.Scaled(2);
  StartFrameTime start;
  for (int frame = 0; frame < frames; ++frame) {
    context.step("process frame (code 17), frame " + std::to_string(frame + 1));
    const double ms = host.Frame(*first, frame, "of the first instance").milliseconds;
    if (start.Add(ms)) frames = context.Sized(frames, start.Milliseconds(), "frames", 2.0, 2);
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
  int frames = context.Scaled(2);
  StartFrameTime start;
  for (int frame = 0; frame < frames; ++frame)
    for (int i = 0; i < 2; ++i) {
      context.step("process frame (code 17), frame " + std::to_string(frame + 1) + " in context " + std::to_string(i + 1));
      use(sides[i]);
      const double ms =
          sides[i].host->Frame(*sides[i].instance, frame, "in context " + std::to_string(i + 1)).milliseconds;
      if (i == 0 && start.Add(ms)) frames = context.Sized(frames, start.Milliseconds(), "frames", 2.0, 2);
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

std::string CheckOddValues(CheckContext& context) {
  HostContext gl;
  PluginLibrary library(context.options.plugin);
  LibraryInitialisation initialised(library);
  const PluginDescription info = ReadPluginDescription(library);
  Host host(context, library, 64, 36);
  auto instance = Instantiate(library, host.target.Viewport());
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  int numeric = 0;
  for (const ParameterInfo& parameter : info.parameters) numeric += TakesNumber(parameter);
  StartFrameTime start;
  for (int frame = 0; frame < 2; ++frame) {
    context.step("process frame (code 17) at the default values");
    start.Add(host.Frame(*instance, frame, "at the default values").milliseconds);
  }
  int frames = 2;
  // As many odd values per parameter as the level, taken in turn, so that
  // even level 1 sends every kind of odd value to some parameter.
  constexpr int kOddKinds = 7;
  const int perParameter = context.Sized(std::min(kOddKinds, context.options.level), start.Milliseconds(),
                                         "odd values per parameter", numeric);
  for (const ParameterInfo& parameter : info.parameters) {
    if (!TakesNumber(parameter)) continue;
    const float low = parameter.minimum.value_or(0.0f), high = parameter.maximum.value_or(1.0f);
    const float span = std::max(1.0f, high - low);
    const float odd[kOddKinds] = {nan, inf, -1e30f, -inf, 1e30f, high + 10 * span, low - 10 * span};
    for (int i = 0; i < perParameter; ++i) {
      const float value = odd[(static_cast<int>(parameter.index) + i) % kOddKinds];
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
    const TextReading reading = ReadText(static_cast<const char*>(text.PointerValue), 256);
    const std::string what = parameter.name + "'s display text (code 7) has " + reading.FlawText();
    if (reading.flaw == TextFlaw::ControlByte) context.fault(what);
    if (reading.flaw == TextFlaw::NotUtf8) context.note(what + ": a host shows other characters than meant");
  }
  host.Frame(*instance, 0, "after the parameter calls");
  host.Release(instance, "after the parameter calls");
  return std::to_string(checked) +
         " values read back as set (within 1e-4 of the range) or as a step the plug-in keeps; display texts are text";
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

// A round of random calls draws about this many frames (a quarter of its calls).
constexpr double kFuzzFramesPerRound = 10.0;

// The time of one frame of an instance made for it, to size the rounds; 0
// when the plug-in draws none (the calls will show why).
double MeasureFrame(CheckContext& context, PluginLibrary& library, const CheckTarget& target,
                    const InputTexture& input) {
  context.step("one frame to measure the plug-in's frame time");
  try {
    PluginInstance instance(library, target.Viewport());
    const std::vector<const InputTexture*> inputs(InputsToSend(ReadPluginDescription(library)), &input);
    StartFrameTime start;
    while (!start.Add(instance.ProcessFrame(inputs, target.framebuffer()).milliseconds)) {
    }
    instance.Release();
    return start.Milliseconds();
  } catch (const HostError&) {
    return 0.0;
  }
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
  rounds = context.Sized(rounds, MeasureFrame(context, library, target, input), "rounds", kFuzzFramesPerRound);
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
// with a buffer of that many events. What an event can break in a host: an
// index that is no parameter (the host looks it up in its list), a count
// past the buffer (the host reads what it never had), a flag no API version
// defines (the host cannot know what to update). Which of the defined flags
// a host acts on depends on the host's version, not on the API minor version
// the plug-in declares: plug-ins that declare 2.1 raise them all.
struct EventFlag {
  uint64_t bit;
  const char* meaning;
};
constexpr EventFlag kEventFlags[] = {
    {0x01, "visibility"}, {0x02, "display name"}, {0x04, "value"}, {0x08, "option elements"}};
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
  uint64_t defined = 0;
  for (const EventFlag& flag : kEventFlags) defined |= flag.bit;
  for (uint32_t i = 0; i < std::min(request.numEvents, room); ++i, ++seen) {
    const ParamEventStruct& event = events[i];
    char flags[24];
    std::snprintf(flags, sizeof flags, "0x%llx", static_cast<unsigned long long>(event.eventFlags));
    if (event.ParameterNumber >= info.parameters.size())
      context.fault(call + ": event " + std::to_string(i) + " names parameter " +
                    std::to_string(event.ParameterNumber) + ", which does not exist (there are " +
                    std::to_string(info.parameters.size()) + ")");
    if ((event.eventFlags & ~defined) != 0) {
      std::string meanings;
      for (const EventFlag& flag : kEventFlags) meanings += (meanings.empty() ? "" : ", ") + std::string(flag.meaning);
      context.fault(call + ": event " + std::to_string(i) + " has the flags " + flags +
                    ", bits that no FFGL version defines (they are " + meanings + ")");
    } else if (event.eventFlags == 0) {
      context.note(call + ": event " + std::to_string(i) + " has no flag: it asks the host for nothing");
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
  int frames = context.Scaled(2);
  StartFrameTime start;
  for (int frame = 0; frame < frames; ++frame) {
    for (const ParameterInfo& parameter : info.parameters)
      if (TakesNumber(parameter) && context.Below(2))
        SendValue(library, instance->id(), parameter.index, RandomValue(context, parameter));
    const double ms = host.Frame(*instance, frame, "in frame " + std::to_string(frame + 1)).milliseconds;
    if (start.Add(ms)) frames = context.Sized(frames, start.Milliseconds(), "frames", 1.0, 2);
    CheckEvents(context, library, *instance, info, "after frame " + std::to_string(frame + 1), events);
  }
  host.Release(instance, "after the parameter events");
  return std::to_string(events) + " parameter events over " + std::to_string(frames) +
         " frames; each names a parameter with flags FFGL defines, inside the buffer";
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

// A plug-in that takes the host's time (capability 5, set time) is drawn
// twice from a fresh instance at the same host times, with the same inputs
// and values: a host that records, renders again or previews expects the
// same pictures. A plug-in that animates on another clock still draws a valid
// picture, so a difference is a note; but checks that compare pictures may
// judge it differently from run to run, and the note says so.
std::string CheckHostTime(CheckContext& context) {
  HostContext gl;
  PluginLibrary library(context.options.plugin);
  LibraryInitialisation initialised(library);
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

// Hardening: a source handed no input (count 0) two ways: with no array, as
// hosts send it, and with an array of null texture pointers. A source that
// reads input 0 whatever the count is harmless only while no host hands it
// an array.
std::string CheckSourceInputs(CheckContext& context) {
  HostContext gl;
  PluginLibrary library(context.options.plugin);
  LibraryInitialisation initialised(library);
  const PluginDescription info = ReadPluginDescription(library);
  if (info.type != ffgl::kTypeSource) return "not a source: no frames without inputs";
  Host host(context, library, 32, 32);
  auto instance = Instantiate(library, host.target.Viewport());
  FFGLTextureStruct* nullInputs[2] = {nullptr, nullptr};
  for (bool array : {false, true}) {
    const std::string call = std::string("process frame (code 17) of a source with 0 inputs and ") +
                             (array ? "an array of null texture pointers" : "no array");
    ProcessOpenGLStruct process{0, array ? nullInputs : nullptr, host.target.framebuffer()};
    ApplyDefaultState(host.target.Home());
    host.target.Fill(kTransparent);
    context.step(call);
    const FFMixed result = library.Call(ffgl::kProcessOpenGL, MixedPointer(&process), instance->id(), call);
    const std::string invalid = InvalidPixel(host.target.Pixels(), host.target.width(), host.colour);
    if (!Failed(result) && !invalid.empty()) context.fault(invalid + " after " + call);
  }
  Release(instance, "after the frames without inputs");
  return "frames with 0 inputs, with no array and with an array of null texture pointers";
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
  double warm = 0.0;
  for (int frame = 0; frame < 2; ++frame) warm = frameTime(frame);
  constexpr double kBudgetMilliseconds = 60000.0;
  const int wanted = context.Sized(context.Scaled(4), warm, "timed frames", 1.0, 2);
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
  constexpr CheckKind kHardening = CheckKind::Hardening;
  checks.push_back(ContractCheck("parameters.instance-calls", CheckInstanceParameterCalls,
                                 "a host reads values back (code 9) to show its controls where they are, and shows "
                                 "each value's display text (code 7)"));
  checks.push_back(ContractCheck("lifecycle.viewports", CheckViewports,
                                 "a host instantiates at its output's size, from a thumbnail to 4K, draws and "
                                 "de-instantiates, with its context in the default state and nothing left behind"));
  checks.push_back(ContractCheck("lifecycle.cycles", CheckCycles,
                                 "a host makes and destroys instances as clips start and stop: every GL object goes "
                                 "with its instance"));
  checks.push_back(ContractCheck("lifecycle.resize", CheckResize,
                                 "a host resizes an instance (code 23) when its output changes size, up to 1920x1080 "
                                 "and down, and shows the picture drawn over the whole new viewport"));
  checks.push_back(ContractCheck("lifecycle.two-instances", CheckTwoInstances,
                                 "a host runs several instances of one plug-in side by side in one context, and "
                                 "resizes one when it moves to an output of another size"));
  checks.push_back(ContractCheck("lifecycle.two-contexts", CheckTwoContexts,
                                 "a host with several outputs runs instances in several GL contexts"));
  checks.push_back(ContractCheck("frames.random-parameters", CheckRandomParameters,
                                 "a host draws every frame with the values its controls send, the ends of every "
                                 "range included, and composites the picture as the colour it expects"));
  checks.push_back(ContractCheck("frames.host-time", CheckHostTime,
                                 "a host that sends its time (set time) records, renders again and previews "
                                 "expecting the same host times to draw the same pictures; another clock is a note, "
                                 "the pictures themselves are judged by the other checks"));
  checks.push_back(ContractCheck("calls.host-calls", CheckHostCalls,
                                 "hosts send time, beat, host info, sample rate, resize, connect, events, thumbnails "
                                 "and element values in any order between frames"));
  checks.push_back(ContractCheck("calls.parameter-events", CheckParameterEvents,
                                 "a host reads parameter events (code 46) into a buffer of the count the plug-in "
                                 "answered and looks up each event's parameter to update its control"));
  checks.push_back(ContractCheck("frames.top-left", CheckTopLeft,
                                 "a host that switched a plug-in to top-left orientation hands its inputs and takes "
                                 "its output row 0 at the top"));
  checks.push_back({"hardening.instance-indices", kHardening, true, CheckInstanceIndices});
  checks.push_back({"hardening.odd-values", kHardening, true, CheckOddValues});
  checks.push_back({"hardening.host-calls", kHardening, true, CheckHostileCalls});
  checks.push_back({"hardening.source-inputs", kHardening, true, CheckSourceInputs});
  checks.push_back({"timing.frames", CheckKind::Reported, true, CheckTiming});
}

}  // namespace ffglhost
