#include "commands/Soak.h"

#include <GL/glew.h>
#if defined(__GLIBC__)
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "host/DefaultState.h"
#include "host/GLContext.h"
#include "system/HostError.h"
#include "host/HostTarget.h"
#include "host/InputTexture.h"
#include "host/ObjectCensus.h"
#include "media/PerformerClip.h"
#include "host/PluginDescription.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "system/ProcessMemory.h"
#ifdef __linux__
#include "host/GLFaults.h"
#endif

namespace ffglhost {

namespace {

#ifdef __linux__
using PluginCall = PluginGLCall;  // the plug-in's allocations may fail in here
#else
struct PluginCall {};
#endif

using Clock = std::chrono::steady_clock;

// Small outputs keep llvmpipe quick; the plug-in's analysis fields have a
// fixed width whatever the output, so the work per frame stays real.
constexpr int kSizes[][2] = {{64, 36}, {96, 54}, {128, 72}, {72, 72}, {54, 96}, {160, 90}};
constexpr int kSizeCount = static_cast<int>(sizeof kSizes / sizeof kSizes[0]);
constexpr int kClipWidth = 96, kClipHeight = 54;
constexpr int kClipFrames = 8;  // uploaded in turn as the input
constexpr int kMaxShortLived = 2;
// Names the census asks about: far above what a plug-in that frees its
// objects reaches, so that a leak keeps counting for a long run.
constexpr unsigned kCensusNames = 16384;

// What the threads share with the sampler. To sample, the sampler asks every
// thread to wait at the end of its round, when only its long-lived instance
// is alive: memory and objects are then read in the same quiet state each
// time, not in the middle of instances coming and going.
struct Shared {
  std::atomic<bool> stop{false};
  std::atomic<long> frames{0};
  std::atomic<long> instances{0};
  std::atomic<long> failedFrames{0};
  std::atomic<long> failedInstantiations{0};
  bool faults = false;  // a share of the plug-in's allocations fails
  std::mutex mutex;  // guards everything below
  std::condition_variable changed;
  std::string error;
  std::vector<long> objects;  // per thread: the census after its last round, -1 before the first
  bool pause = false;         // the sampler wants the threads to wait
  int waiting = 0;            // threads waiting at a round's end
  int running = 0;            // threads not yet finished

  void Fail(const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex);
    if (error.empty()) error = message;
    stop = true;
    changed.notify_all();
  }
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
    changed.notify_all();
  }
  void Finished() {
    std::lock_guard<std::mutex> lock(mutex);
    --running;
    changed.notify_all();
  }
  // A thread at the end of a round: records its census and waits while a
  // sample is being taken.
  void RoundEnd(int thread, long census) {
    std::unique_lock<std::mutex> lock(mutex);
    objects[static_cast<size_t>(thread)] = census;
    if (!pause) return;
    ++waiting;
    changed.notify_all();
    changed.wait(lock, [this] { return !pause || stop; });
    --waiting;
  }
  // The sampler: true once every running thread waits at a round's end (and
  // has finished one round); false when the run stops meanwhile.
  bool PauseAll() {
    std::unique_lock<std::mutex> lock(mutex);
    pause = true;
    changed.wait(lock, [this] { return stop || waiting == running; });
    if (stop) return false;
    for (long count : objects)
      if (count < 0) return false;
    return true;
  }
  void ResumeAll() {
    std::lock_guard<std::mutex> lock(mutex);
    pause = false;
    changed.notify_all();
  }
};

// One render thread: its own context, output, input and instances.
class RenderThread {
 public:
  RenderThread(int index, PluginLibrary& library, const std::vector<ParameterInfo>& parameters,
               const std::vector<Image>& clip, uint32_t seed, Shared& shared)
      : index_(index), library_(library), parameters_(parameters), clip_(clip), random_(seed), shared_(shared) {}

  void Run() {
    try {
      GLContext context;
      if (!context.valid()) throw HostError("no OpenGL 4.1 context for render thread: " + context.error());
      if (!context.makeCurrent()) throw HostError("cannot make the render thread's context current");
      RunRounds();
      GLContext::releaseCurrent();
    } catch (const std::exception& error) {
      shared_.Fail("render thread " + std::to_string(index_ + 1) + ": " + error.what());
      GLContext::releaseCurrent();
    }
    shared_.Finished();
  }

 private:
  void RunRounds() {
    input_ = std::make_unique<InputTexture>(kClipWidth, kClipHeight);
    Resize();
    // The long-lived instance: it sees every resize and parameter change. It
    // starts with every parameter at its maximum (options: the last), which
    // switches on what a plug-in makes only on demand, so that the objects
    // and the memory that belong to it are made before the measuring counts.
    std::unique_ptr<PluginInstance> longLived = Instantiate();
    for (const ParameterInfo& parameter : parameters_) SetToMaximum(*longLived, parameter);
    for (int frame = 0; frame < 2; ++frame) Frame(*longLived);
    while (!shared_.stop) {
      std::vector<std::unique_ptr<PluginInstance>> shortLived;
      const int count = Pick(0, kMaxShortLived);
      for (int i = 0; i < count; ++i) shortLived.push_back(Instantiate());
      const int frames = Pick(4, 16);
      for (int frame = 0; frame < frames && !shared_.stop; ++frame) {
        if (Pick(0, 3) == 0) RandomChange(*longLived);
        for (auto& instance : shortLived)
          if (Pick(0, 3) == 0) RandomChange(*instance);
        if (Pick(0, 40) == 0) {
          Resize();
          ResizeInstance(*longLived);
          for (auto& instance : shortLived) ResizeInstance(*instance);
        }
        Frame(*longLived);
        for (auto& instance : shortLived) Frame(*instance);
      }
      for (auto& instance : shortLived) Release(*instance);
      shortLived.clear();
      // Between rounds only the long-lived instance and this thread's own
      // objects are alive: what is left beyond them accumulates.
      shared_.RoundEnd(index_, static_cast<long>(ObjectCensus::Take(kCensusNames).Total()));
    }
    Release(*longLived);
  }

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  void Resize() {
    const int* size = kSizes[Pick(0, kSizeCount - 1)];
    target_ = std::make_unique<HostTarget>(size[0], size[1]);
  }

  std::unique_ptr<PluginInstance> Instantiate() {
    std::unique_ptr<PluginInstance> instance;
    // With failing allocations an instantiation may be refused: a host tries again.
    for (int attempt = 0; !instance; ++attempt) {
      ApplyDefaultState(target_->bindings());
      try {
        PluginCall call;
        instance = std::make_unique<PluginInstance>(library_, target_->viewport());
      } catch (const HostError&) {
        if (!shared_.faults || attempt >= 100) throw;
        ++shared_.failedInstantiations;
      }
      Check("instantiate (code 18)");
    }
    ++shared_.instances;
    // A fresh instance starts from random values too.
    for (int i = Pick(0, 4); i > 0; --i) RandomChange(*instance);
    return instance;
  }

  void ResizeInstance(PluginInstance& instance) {
    const FFGLViewportStruct viewport = target_->viewport();
    ApplyDefaultState(target_->bindings());
    // Plug-ins may answer failure to a resize they do not track; the size of
    // the next frame's viewport is what counts.
    PluginCall call;
    library_.CallWithPointer(ffgl::kResize, &viewport, instance.id());
    Check("resize (code 23)");
  }

  void SetToMaximum(PluginInstance& instance, const ParameterInfo& parameter) {
    if (parameter.takesText()) return;
    ParameterValue value;
    value.index = parameter.index;
    value.parameterName = parameter.name;
    if (parameter.isOption()) {
      if (parameter.options.empty()) return;
      value.number = parameter.options.back().value;
    } else {
      value.number = std::max(parameter.minimum.value_or(1.0f), parameter.maximum.value_or(1.0f));
    }
    instance.SetParameter(value);
  }

  void RandomChange(PluginInstance& instance) {
    if (parameters_.empty()) return;
    const ParameterInfo& parameter = parameters_[static_cast<size_t>(Pick(0, static_cast<int>(parameters_.size()) - 1))];
    if (parameter.takesText()) return;
    ParameterValue value;
    value.index = parameter.index;
    value.parameterName = parameter.name;
    if (parameter.isOption() && !parameter.options.empty()) {
      value.number = parameter.options[static_cast<size_t>(Pick(0, static_cast<int>(parameter.options.size()) - 1))].value;
    } else {
      const float low = parameter.minimum.value_or(0.0f), high = parameter.maximum.value_or(1.0f);
      value.number = std::uniform_real_distribution<float>(std::min(low, high), std::max(low, high))(random_);
    }
    instance.SetParameter(value);
  }

  void Frame(PluginInstance& instance) {
    input_->Upload(clip_[static_cast<size_t>(frame_ % static_cast<long>(clip_.size()))]);
    instance.SetTime(static_cast<double>(frame_) / 30.0);
    instance.SetBeatInfo(120.0f, static_cast<float>(frame_ % 60) / 60.0f);
    ApplyDefaultState(target_->bindings());
    target_->Clear();
    bool drawn;
    {
      PluginCall call;
      drawn = instance.ProcessFrame(*input_, target_->framebuffer()).succeeded;
    }
    if (!drawn && shared_.faults) {
      ++shared_.failedFrames;  // a failure answered as such: the next frame tries again
    } else if (!drawn) {
      throw HostError("the plug-in failed a frame at " + std::to_string(target_->width()) + "x" +
                      std::to_string(target_->height()) + " (process frame, code 17)");
    }
    Check("process frame (code 17)");
    ++frame_;
    ++shared_.frames;
  }

  void Release(PluginInstance& instance) {
    ApplyDefaultState(target_->bindings());
    {
      PluginCall call;
      instance.Release();
    }
    Check("de-instantiate (code 19)");
  }

  // The strict host's check: no GL error, every binding as the host left it.
  void Check(const std::string& call) {
    const std::string difference = CheckDefaultState(target_->bindings());
    if (!difference.empty()) throw HostError("after " + call + ": " + difference);
  }

  int index_;
  PluginLibrary& library_;
  const std::vector<ParameterInfo>& parameters_;
  const std::vector<Image>& clip_;
  std::mt19937 random_;
  Shared& shared_;
  std::unique_ptr<HostTarget> target_;
  std::unique_ptr<InputTexture> input_;
  long frame_ = 0;
};

}  // namespace

double LeastSquaresSlope(const std::vector<double>& x, const std::vector<double>& y) {
  const size_t n = std::min(x.size(), y.size());
  if (n < 2) return 0.0;
  double meanX = 0.0, meanY = 0.0;
  for (size_t i = 0; i < n; ++i) meanX += x[i], meanY += y[i];
  meanX /= static_cast<double>(n), meanY /= static_cast<double>(n);
  double sxy = 0.0, sxx = 0.0;
  for (size_t i = 0; i < n; ++i) {
    sxy += (x[i] - meanX) * (y[i] - meanY);
    sxx += (x[i] - meanX) * (x[i] - meanX);
  }
  return sxx > 0.0 ? sxy / sxx : 0.0;
}

SoakReport RunSoak(const SoakOptions& options, const std::function<void(const SoakSample&)>& progress) {
  if (ProcessMemoryMiB() < 0.0)
    throw HostError(std::string("cannot read this process's ") + ProcessMemoryName() + ", which the soak follows");
  PluginLibrary library(options.plugin);
  // GL entry points are loaded once, in a context of the main thread, before
  // any render thread starts.
  GLContext loader;
  if (!loader.valid()) throw HostError("no OpenGL 4.1 context: " + loader.error());
  if (!loader.makeCurrent()) throw HostError("cannot make an OpenGL context current");
  std::string glError;
  if (!LoadGLFunctions(&glError)) throw HostError(glError);
  LibraryInitialisation initialisation(library);
  const PluginDescription info = ReadPluginDescription(library);
  GLContext::releaseCurrent();

  std::vector<Image> clip;
  const PerformerClip performer(kClipWidth, kClipHeight);
  for (int i = 0; i < kClipFrames; ++i) clip.push_back(performer.Frame(i * performer.frameCount() / kClipFrames));

  Shared shared;
  shared.faults = options.glFaultShare > 0.0;
#ifdef __linux__
  if (shared.faults) ArmGLFaults({kGLAllocationFaults, 0, options.glFaultShare, options.seed, true});
#else
  if (shared.faults)
    throw NotInThisBuild(
        "soak --gl-faults is not in this build: the GL fault injection stands between the plug-in and Linux's GL "
        "libraries; soak the plug-in's Linux build with it");
#endif
  shared.objects.assign(static_cast<size_t>(options.threads), -1);
  shared.running = options.threads;
  std::vector<std::unique_ptr<RenderThread>> workers;
  std::vector<std::thread> threads;
  for (int i = 0; i < options.threads; ++i)
    workers.push_back(std::make_unique<RenderThread>(i, library, info.parameters, clip,
                                                     options.seed * 7919u + static_cast<uint32_t>(i), shared));
  for (auto& worker : workers) threads.emplace_back([&worker] { worker->Run(); });

  SoakReport report;
  report.pluginName = info.name;
  const Clock::time_point start = Clock::now();
  const double total = options.minutes * 60.0;
  double nextSample = 0.0;
  while (!shared.stop) {
    const double now = std::chrono::duration<double>(Clock::now() - start).count();
    if (now >= nextSample) {
      nextSample += options.sampleSeconds;
      // Samples start once every thread has finished a round.
      if (shared.PauseAll()) {
        SoakSample sample;
        sample.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Freed memory that the allocator keeps (per-thread arenas, holes in
        // the heap) would count as used: it is handed back first.
        ReturnFreeMemory();
        sample.memoryMiB = ProcessMemoryMiB();
        sample.frames = shared.frames;
        sample.instances = shared.instances;
        {
          std::lock_guard<std::mutex> lock(shared.mutex);
          for (long objects : shared.objects) sample.objects += objects;
        }
        report.samples.push_back(sample);
        if (progress) progress(sample);
      }
      shared.ResumeAll();
    }
    if (now >= total) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  shared.Stop();
  for (std::thread& thread : threads) thread.join();
#ifdef __linux__
  if (shared.faults) {
    const GLFaultTally tally = CurrentGLFaultTally();
    DisarmGLFaults();
    for (GLFault kind : {GLFault::TextureStorage, GLFault::RenderbufferStorage, GLFault::FramebufferStatus}) {
      report.allocations += tally.calls[static_cast<unsigned>(kind)];
      report.failedAllocations += tally.failed[static_cast<unsigned>(kind)];
    }
  }
#endif
  report.failedFrames = shared.failedFrames;
  report.failedInstantiations = shared.failedInstantiations;
  if (!shared.error.empty()) throw HostError(shared.error);

  // Fitted over the second half of the run, when start-up allocations are over.
  size_t first = 0;
  while (first < report.samples.size() && report.samples[first].seconds < total / 2.0) ++first;
  report.secondHalfSamples = static_cast<int>(report.samples.size() - first);
  if (report.secondHalfSamples < 3)
    throw HostError("only " + std::to_string(report.secondHalfSamples) +
                    " samples in the second half: run longer (--minutes) or sample more often");
  std::vector<double> minutes, memory, objects;
  for (size_t i = first; i < report.samples.size(); ++i) {
    minutes.push_back(report.samples[i].seconds / 60.0);
    memory.push_back(report.samples[i].memoryMiB);
    objects.push_back(static_cast<double>(report.samples[i].objects));
  }
  report.memorySlope = LeastSquaresSlope(minutes, memory);
  report.objectSlope = LeastSquaresSlope(minutes, objects);
  report.memoryGrew = report.memorySlope > options.memoryToleranceMiB;
  report.objectsGrew = report.objectSlope > options.objectTolerance;
  return report;
}

}  // namespace ffglhost
