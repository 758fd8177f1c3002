/*
 * Measures a plug-in's milliseconds per frame, against a plain full-screen copy, at each of a set
 * of output sizes. RunBenchmark loads and initialises the library once, resolves the --set and
 * --baseline assignments against its parameter table, and walks the sorted distinct sizes. For
 * each size, MeasureSize builds a target, an input texture and a few clip frames. It then times a
 * fresh plug-in instance over the warm-up and counted frames, and a second instance with the
 * baseline values if there are any. One StateGuard serves all sizes: it is rebound to each size's
 * target and reset to no bindings when that size ends.
 */
#include "Benchmark.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "CopyPass.h"
#include "HostContext.h"
#include "HostError.h"
#include "HostTarget.h"
#include "InputTexture.h"
#include "ParameterAssignment.h"
#include "PerformerClip.h"
#include "PluginInfo.h"
#include "PluginInstance.h"
#include "PluginLibrary.h"
#include "RenderSession.h"
#include "StateGuard.h"

namespace ffglhost {

namespace {

// Distinct input frames per size, cycled: enough for a changing picture
// without spending the run drawing the clip on the CPU.
constexpr int kInputFrames = 8;

// glFinish on both sides makes the time cover only the copy's GPU work, not work queued earlier.
double TimedCopy(const CopyPass& copy, const InputTexture& input, const HostTarget& target) {
  using Clock = std::chrono::steady_clock;
  glFinish();
  const Clock::time_point start = Clock::now();
  copy.Draw(input, target);
  glFinish();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Example: a ladder of 640x360, 1280x720 and 1920x1080 plus a --size of 1920x1080. Sorting by
// pixel count, with width breaking ties, puts the two 1920x1080 entries side by side, and unique
// leaves three rows.
std::vector<BenchSize> Sizes(const BenchOptions& options) {
  std::vector<BenchSize> sizes = options.ladder;
  sizes.push_back(options.size);
  std::sort(sizes.begin(), sizes.end(), [](const BenchSize& a, const BenchSize& b) {
    const long long pa = static_cast<long long>(a.width) * a.height, pb = static_cast<long long>(b.width) * b.height;
    return pa != pb ? pa < pb : a.width < b.width;
  });
  sizes.erase(std::unique(sizes.begin(), sizes.end(),
                          [](const BenchSize& a, const BenchSize& b) { return a.width == b.width && a.height == b.height; }),
              sizes.end());
  return sizes;
}

// Once a size's target is gone, calls between sizes see no host framebuffer.
class NoTargetAfterwards {
 public:
  explicit NoTargetAfterwards(StateGuard& guard) : guard_(guard) {}
  // The empty bindings reach the guard even when a measurement throws.
  ~NoTargetAfterwards() { guard_.Rebind(HostBindings{}); }
  NoTargetAfterwards(const NoTargetAfterwards&) = delete;
  NoTargetAfterwards& operator=(const NoTargetAfterwards&) = delete;

 private:
  StateGuard& guard_;
};

struct Timings {
  double plugin = 0.0, copy = 0.0;  // milliseconds per counted frame
};

BenchRow MeasureSize(PluginLibrary& library, StateGuard& guard, const CopyPass& copy,
                     const std::vector<ParameterValue>& values, const std::vector<ParameterValue>& baseline,
                     const BenchOptions& options, const BenchSize& size) {
  // Declared first so that it is destroyed last, after the target and the input texture are gone.
  const NoTargetAfterwards reset(guard);
  HostTarget target(size.width, size.height);
  guard.Rebind(target.bindings());
  InputTexture input(size.width, size.height);
  const PerformerClip clip(size.width, size.height, options.fps);
  std::vector<Image> frames;
  // Only min(8, warmUp + frames) frames are drawn. Later frames reuse them through index %
  // frames.size(): with 10 warm-up and 30 counted frames, 8 are drawn and frame 9 shows frames[1].
  for (int i = 0; i < std::min(kInputFrames, options.warmUp + options.frames); ++i) frames.push_back(clip.Frame(i));

  BenchRow row;
  row.size = size;
  row.requested = size.width == options.size.width && size.height == options.size.height;
  const auto measure = [&](const std::vector<ParameterValue>& extra) {
    Timings timings;
    // A new instance for each call to measure, so the baseline run starts from defaults, not from
    // the first run's state.
    PluginInstance instance(library, target.viewport());
    for (const ParameterValue& value : values) instance.SetParameter(value);
    // The extra values are set after the --set ones, so a baseline value for the same parameter
    // wins.
    for (const ParameterValue& value : extra) instance.SetParameter(value);
    for (int index = 0; index < options.warmUp + options.frames; ++index) {
      input.Upload(frames[index % frames.size()]);
      const double seconds = FrameTime(index, options.fps);
      instance.SetTime(seconds);
      instance.SetBeatInfo(static_cast<float>(options.bpm), BarPhase(seconds, options.bpm));
      target.Clear();
      const FrameResult frame = instance.ProcessFrame(input, target.framebuffer());
      if (!frame.succeeded)
        throw HostError("the plug-in failed to process frame " + std::to_string(index) + " at " +
                        std::to_string(size.width) + "x" + std::to_string(size.height) + " (process frame, code 17)");
      // The copy is timed after every frame, warm-up included, so both timings see the same GPU
      // conditions; only the counted frames are added.
      const double copyMilliseconds = TimedCopy(copy, input, target);
      if (index < options.warmUp) continue;
      // Each counted frame adds its time divided by frames, so the sum is the mean. Example: 100
      // counted frames at 2 ms each add up to 2.0.
      timings.plugin += frame.milliseconds / options.frames;
      timings.copy += copyMilliseconds / options.frames;
    }
    instance.Release();
    return timings;
  };
  const Timings measured = measure({});
  row.pluginMilliseconds = measured.plugin;
  row.copyMilliseconds = measured.copy;
  // Only the plug-in time of the baseline run is kept; its copy time is dropped.
  if (!baseline.empty()) row.baselineMilliseconds = measure(baseline).plugin;
  return row;
}

}  // namespace

BenchReport RunBenchmark(const BenchOptions& options, const std::function<void(const BenchSize&)>& progress) {
  // Zero frames would divide by zero in the averaging of MeasureSize.
  if (options.frames <= 0) throw UsageError("bench: --frames must be at least 1");
  HostContext context;
  PluginLibrary library(options.plugin);
  StateGuard guard(HostBindings{}, options.strict);
  ScopedObserver observing(library, guard);
  LibraryInitialisation initialisation(library);
  const PluginInfo info = ReadPluginInfo(library);
  std::vector<ParameterValue> values;
  for (const std::string& set : options.sets) values.push_back(ResolveAssignment(info.parameters, set));
  std::vector<ParameterValue> baseline;
  for (const std::string& set : options.baselineSets) baseline.push_back(ResolveAssignment(info.parameters, set));
  const CopyPass copy;

  BenchReport report;
  report.pluginName = info.name;
  report.frames = options.frames;
  report.warmUp = options.warmUp;
  for (const BenchSize& size : Sizes(options)) {
    if (progress) progress(size);
    report.rows.push_back(MeasureSize(library, guard, copy, values, baseline, options, size));
  }
  // Deinitialises on the success path before the report is returned. If an exception unwinds
  // first, the destructor does it and prints any error.
  initialisation.Release();
  return report;
}

}  // namespace ffglhost
