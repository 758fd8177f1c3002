// The lifecycle group: instances made at many viewports, from a thumbnail
// to 4K, drawn and de-instantiated; made and destroyed in cycles; resized;
// side by side in one context and in two contexts. Nothing may be left
// behind, and the GL state is handed back after every call.
#include <algorithm>
#include <memory>
#include <vector>

#include "host/GLContext.h"
#include "host/ObjectCensus.h"
#include "system/HostError.h"
#include "validation/CheckGroup.h"
#include "validation/HostCheck.h"
#include "validation/StartFrameTime.h"
#include "validation/StrictHost.h"

namespace ffglhost {

namespace {

std::string CheckViewports(CheckContext& context) {
  HostCheck fixture(context);
  PluginLibrary& library = fixture.library;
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
  HostCheck fixture(context);
  PluginLibrary& library = fixture.library;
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
  HostCheck fixture(context);
  PluginLibrary& library = fixture.library;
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
  HostCheck fixture(context);
  PluginLibrary& library = fixture.library;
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

}  // namespace

void AddLifecycleChecks(GroupChecks& group) {
  group.Add("viewports", CheckViewports,
            "a host instantiates at its output's size, from a thumbnail to 4K, draws and de-instantiates, with its "
            "context in the default state and nothing left behind");
  group.Add("cycles", CheckCycles,
            "a host makes and destroys instances as clips start and stop: every GL object goes with its instance");
  group.Add("resize", CheckResize,
            "a host resizes an instance (code 23) when its output changes size, up to 1920x1080 and down, and shows "
            "the picture drawn over the whole new viewport");
  group.Add("two-instances", CheckTwoInstances,
            "a host runs several instances of one plug-in side by side in one context, and resizes one when it moves "
            "to an output of another size");
  group.Add("two-contexts", CheckTwoContexts, "a host with several outputs runs instances in several GL contexts");
}

}  // namespace ffglhost
