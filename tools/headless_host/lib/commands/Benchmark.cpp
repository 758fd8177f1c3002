/*
 * Benchmarks a plug-in over a ladder of output sizes, timing process frame and, for comparison, a
 * plain copy of the input into the target. RunBenchmark loads and initialises the library once and
 * times two fresh instances at the smallest size. Then each size gets its own target, input and
 * instance for warm-up and counted frames. A processed-frame counter shared by all runs lets
 * MeasureSize line its counted frames up with the plug-in's 30-frame pass timer, whose
 * standard-error lines are captured and averaged.
 */
#include "commands/Benchmark.h"

#include <GL/glew.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>

#include "host/CopyPass.h"
#include "media/FrameSource.h"
#include "host/HostContext.h"
#include "system/HostError.h"
#include "host/HostTarget.h"
#include "host/InputTexture.h"
#include "host/ParameterAssignment.h"
#include "media/PerformerClip.h"
#include "host/PluginDescription.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "system/Process.h"
#include "commands/RenderSession.h"
#include "host/StateGuard.h"

namespace ffglhost {

namespace {

// Distinct input frames per size, cycled: enough for a changing picture
// without spending the run drawing the clip on the CPU.
constexpr int kInputFrames = 8;
// A KivFX pass timer prints one line per this many frames.
constexpr int kPassTimerFrames = 30;

// While it lives, standard error (where a plug-in's pass timer prints) goes to
// a temporary file; Finish() restores it and gives what was written.
class CapturedStandardError {
 public:
  // Earlier text is flushed to the real standard error first. If the temporary file or either dup
  // fails, nothing stays redirected and Finish gives an empty text.
  CapturedStandardError() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = dup(STDERR_FILENO);
    if (file_ && saved_ >= 0 && dup2(fileno(file_), STDERR_FILENO) < 0) {
      close(saved_);
      saved_ = -1;
    }
  }
  ~CapturedStandardError() { Finish(); }
  CapturedStandardError(const CapturedStandardError&) = delete;
  CapturedStandardError& operator=(const CapturedStandardError&) = delete;

  // A second call does nothing and returns empty, as both members are reset; so the destructor
  // still restores standard error when an exception skips the explicit call.
  std::string Finish() {
    std::string text;
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
    }
    if (file_) {
      std::rewind(file_);
      char buffer[4096];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) text.append(buffer, n);
      std::fclose(file_);
      file_ = nullptr;
    }
    return text;
  }

 private:
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

// The average of the pass timer lines in `text`; every other line goes on to
// standard error, as it would have without the capture.
std::optional<PassTimes> AveragePassTimes(const std::string& text) {
  // Each group is averaged over the matching lines: two lines with 2.0 and 4.0 ms for a group give
  // 3.0. No matching line gives nullopt.
  PassTimes sum{};
  int lines = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (const std::optional<PassTimes> times = ParsePassTimes(line)) {
      for (size_t i = 0; i < sum.size(); ++i) sum[i] += (*times)[i];
      ++lines;
    } else {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
  }
  if (lines == 0) return std::nullopt;
  for (double& group : sum) group /= lines;
  return sum;
}

// glFinish before the clock starts keeps queued plug-in work out of the copy's time; the one after
// makes the copy's own GPU work count.
double TimedCopy(const CopyPass& copy, const InputTexture& input, const HostTarget& target) {
  using Clock = std::chrono::steady_clock;
  glFinish();
  const Clock::time_point start = Clock::now();
  copy.Draw(input, target);
  glFinish();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The requested size joins the ladder; sorting by pixel count then width puts duplicates side by
// side for unique, and puts 1080x1920 before 1920x1080 though both have 2073600 pixels.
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
  ~NoTargetAfterwards() { guard_.Rebind(HostBindings{}); }
  NoTargetAfterwards(const NoTargetAfterwards&) = delete;
  NoTargetAfterwards& operator=(const NoTargetAfterwards&) = delete;

 private:
  StateGuard& guard_;
};

// `processed` counts the plug-in's frames in this process (its pass timer's count).
BenchRow MeasureSize(PluginLibrary& library, StateGuard& guard, const CopyPass& copy,
                     const std::vector<ParameterValue>& values, const BenchOptions& options, const BenchSize& size,
                     long long& processed) {
  int warmUp = options.warmUp, counted = options.frames;
  if (options.passes) {
    // With pass times, counted frames round up to whole timer windows and warm-up grows so
    // counting starts on a window edge: with 45 frames already processed, warm-up 10 and 50
    // frames, counted becomes 60 and warm-up 15, so counting starts at process frame 60.
    counted = (counted + kPassTimerFrames - 1) / kPassTimerFrames * kPassTimerFrames;
    warmUp += static_cast<int>((kPassTimerFrames - (processed + warmUp) % kPassTimerFrames) % kPassTimerFrames);
  }
  // Declared before the target, so the guard is rebound to no bindings only after the target is
  // destroyed.
  const NoTargetAfterwards reset(guard);
  HostTarget target(size.width, size.height);
  guard.Rebind(target.bindings());
  InputTexture input(size.width, size.height);
  const PerformerClip clip(size.width, size.height, options.fps);
  std::vector<Image> frames;
  // At most eight frames are drawn on the CPU; the loop cycles them by index modulo their count.
  for (int i = 0; i < std::min(kInputFrames, warmUp + counted); ++i) frames.push_back(clip.Frame(i));

  BenchRow row;
  row.size = size;
  row.requested = size.width == options.size.width && size.height == options.size.height;
  row.frames = counted;
  std::unique_ptr<CapturedStandardError> passLines;
  std::unique_ptr<InputTexture> second;
  // The second input is one still frame, uploaded once and held for every frame of this size.
  if (!options.input2.empty()) {
    SourceRequest request;
    request.input = options.input2;
    request.width = size.width;
    request.height = size.height;
    const std::unique_ptr<FrameSource> source = OpenFrameSource(request);
    const std::optional<Image> picture = source->Next();
    if (!picture) throw HostError("the second input gave no frame: " + source->describe());
    second = std::make_unique<InputTexture>(picture->width, picture->height);
    second->Upload(*picture);
  }
  {
    PluginInstance instance(library, target.viewport());
    instance.SetSecondInput(second.get());
    for (const ParameterValue& value : values) instance.SetParameter(value);
    for (int index = 0; index < warmUp + counted; ++index) {
      // The warm-up's own lines are dropped; the counted frames' are kept.
      if (options.passes && index == 0) passLines = std::make_unique<CapturedStandardError>();
      // The warm-up text still passes through AveragePassTimes so its other lines reach standard
      // error, while its average is dropped.
      if (passLines && index == warmUp) {
        AveragePassTimes(passLines->Finish());
        passLines = std::make_unique<CapturedStandardError>();
      }
      input.Upload(frames[index % frames.size()]);
      const double seconds = FrameTime(index, options.fps);
      instance.SetTime(seconds);
      instance.SetBeatInfo(static_cast<float>(options.bpm), BarPhase(seconds, options.bpm));
      target.Clear();
      const FrameResult frame = instance.ProcessFrame(input, target.framebuffer());
      processed += 1;
      if (!frame.succeeded)
        throw HostError("the plug-in failed to process frame " + std::to_string(index) + " at " +
                        std::to_string(size.width) + "x" + std::to_string(size.height) + " (process frame, code 17)");
      // The copy is timed on warm-up frames too, but only counted frames add to the row.
      const double copyMilliseconds = TimedCopy(copy, input, target);
      if (index < warmUp) continue;
      row.pluginMilliseconds += frame.milliseconds;
      row.copyMilliseconds += copyMilliseconds;
    }
    if (passLines) row.passTimes = AveragePassTimes(passLines->Finish());
    instance.Release();
  }
  // Means per counted frame; counted is at least 1 because RunBenchmark rejects --frames below 1.
  row.pluginMilliseconds /= counted;
  row.copyMilliseconds /= counted;
  return row;
}

// Two instances at `size`, the second made while the first lives; each
// processes one frame of the clip. Both are released afterwards.
BenchStartup MeasureStartup(PluginLibrary& library, StateGuard& guard, const std::vector<ParameterValue>& values,
                            const BenchOptions& options, const BenchSize& size, long long& processed) {
  using Clock = std::chrono::steady_clock;
  const auto since = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  const NoTargetAfterwards reset(guard);
  HostTarget target(size.width, size.height);
  guard.Rebind(target.bindings());
  InputTexture input(size.width, size.height);
  input.Upload(PerformerClip(size.width, size.height, options.fps).Frame(0));

  BenchStartup startup;
  // Times construction alone, with glFinish on both sides, then sets the parameters and time 0 and
  // takes the first frame's time from FrameResult.
  const auto start = [&](double& instanceMilliseconds, double& frameMilliseconds) {
    glFinish();
    const Clock::time_point begin = Clock::now();
    auto instance = std::make_unique<PluginInstance>(library, target.viewport());
    glFinish();
    instanceMilliseconds = since(begin);
    for (const ParameterValue& value : values) instance->SetParameter(value);
    instance->SetTime(0.0);
    const FrameResult frame = instance->ProcessFrame(input, target.framebuffer());
    processed += 1;
    if (!frame.succeeded) throw HostError("the plug-in failed to process the first frame of a new instance (code 17)");
    frameMilliseconds = frame.milliseconds;
    return instance;
  };
  auto first = start(startup.firstInstance, startup.firstFrame);
  auto second = start(startup.secondInstance, startup.secondFrame);
  // Released newest first, after both have lived side by side.
  second->Release();
  first->Release();
  return startup;
}

}  // namespace

// Accepts passes ms: followed, for each entry of kPassGroups in order, by its name and a number;
// any mismatch gives nullopt, and words after the last number are ignored.
std::optional<PassTimes> ParsePassTimes(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  if (!(in >> word) || word != "passes" || !(in >> word) || word != "ms:") return std::nullopt;
  PassTimes times{};
  for (size_t i = 0; i < kPassGroups.size(); ++i) {
    if (!(in >> word) || word != kPassGroups[i] || !(in >> times[i])) return std::nullopt;
  }
  return times;
}

BenchReport RunBenchmark(const BenchOptions& options, const std::function<void(const BenchSize&)>& progress) {
  // MeasureSize divides by the counted frames, so at least one is needed.
  if (options.frames <= 0) throw UsageError("bench: --frames must be at least 1");
  // A KivFX plug-in reads the switch while it loads.
  if (options.passes) SetEnvironmentVariable("FX_PASS_TIMES", "1");
  HostContext context;
  PluginLibrary library(options.plugin);
  // The guard starts with no host framebuffer; each size rebinds it to its own target.
  StateGuard guard(HostBindings{}, options.strict);
  ScopedObserver observing(library, guard);
  LibraryInitialisation initialisation(library);
  const PluginDescription info = ReadPluginDescription(library);
  std::vector<ParameterValue> values;
  for (const std::string& set : options.sets) values.push_back(ResolveAssignment(info.parameters, set));
  // Baseline values follow the measured ones, so for a parameter in both, the baseline value is
  // set last.
  std::vector<ParameterValue> withBaseline = values;
  for (const std::string& set : options.baselineSets)
    withBaseline.push_back(ResolveAssignment(info.parameters, set, "--baseline"));
  const CopyPass copy;

  BenchReport report;
  report.pluginName = info.name;
  report.frames = options.frames;
  report.warmUp = options.warmUp;
  long long processed = 0;
  const std::vector<BenchSize> sizes = Sizes(options);
  // Sizes always holds the requested size, so front() exists; the smallest size gets the startup
  // measure, before any other instance is made.
  report.startup = MeasureStartup(library, guard, values, options, sizes.front(), processed);
  for (const BenchSize& size : sizes) {
    if (progress) progress(size);
    BenchRow row = MeasureSize(library, guard, copy, values, options, size, processed);
    if (!options.baselineSets.empty()) {
      // The same frames with the baseline values as well; pass times stay the measured configuration's.
      BenchOptions baseline = options;
      // No capture and no window alignment for the baseline run; it still adds to processed, so
      // the next size realigns its own warm-up.
      baseline.passes = false;
      row.baselineMilliseconds =
          MeasureSize(library, guard, copy, withBaseline, baseline, size, processed).pluginMilliseconds;
    }
    report.rows.push_back(row);
  }
  // The frames actually counted, rounded up when pass times were asked for.
  if (!report.rows.empty()) report.frames = report.rows.front().frames;
  initialisation.Release();
  return report;
}

}  // namespace ffglhost
