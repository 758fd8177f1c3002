/*
 * Measures one effect instance's frames while the shared switch is on. FrameBegin looks at the
 * switch every kCheckInterval, records the CPU start, collects any GPU results that have arrived
 * and stamps a GPU start. FrameEnd stamps the GPU end, adds the CPU time and, once kWindow has
 * passed, writes one averaged line and starts a new window. GPU stamps rotate through kSlots query
 * pairs and are read only when available. Queries are made lazily and given back by
 * ReleaseQueries.
 */
#include "framework/diagnostics/PerformanceMonitor.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "ffgl/PluginInfo.h"
#include "framework/diagnostics/PerfLog.h"

namespace kivfx {

namespace {

std::string RegisteredName() {
  const ffgl::PluginInfo* plugin = ffgl::RegisteredPlugin();
  return plugin && plugin->name ? std::string(plugin->name).substr(0, 16) : "";
}

}  // namespace

double MonotonicSeconds() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  // Counting in nanoseconds, then dividing by 1e9, keeps sub-millisecond precision for frame
  // times.
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count()) / 1e9;
}

PerformanceMonitor::PerformanceMonitor()
    : PerformanceMonitor(MonotonicSeconds, PerfSwitch::Shared(), GpuQueries::GL(), RegisteredName()) {}

PerformanceMonitor::PerformanceMonitor(Clock clock, PerfSwitch& shared, GpuQueries& queries, std::string name)
    : clock_(std::move(clock)), shared_(shared), queries_(queries), name_(std::move(name)) {}

void PerformanceMonitor::FrameBegin() {
  const double now = clock_();
  // nextCheck_ starts at 0, so the first frame always looks at the switch.
  if (now >= nextCheck_) {
    CheckSwitch(now);
  }
  if (!on_) return;

  frameStart_ = now;
  // Made on the first measured frame after construction or ReleaseQueries. If any name comes back
  // 0, all are deleted and the next frame tries again.
  if (!queriesMade_) {
    queries_.Generate(kSlots, startQueries_);
    queries_.Generate(kSlots, endQueries_);
    queriesMade_ = AllNamed(kSlots, startQueries_) && AllNamed(kSlots, endQueries_);
    if (!queriesMade_) {  // no GPU times this frame; its CPU time still counts
      queries_.Delete(kSlots, startQueries_);
      queries_.Delete(kSlots, endQueries_);
      std::fill(std::begin(startQueries_), std::end(startQueries_), 0u);
      std::fill(std::begin(endQueries_), std::end(endQueries_), 0u);
    }
    // A fresh set of names has nothing in flight, so every slot starts free at slot 0.
    std::fill(std::begin(pending_), std::end(pending_), false);
    slot_ = 0;
  }
  // Reading back first can free the current slot in time for this frame's start stamp.
  ReadBackGpuTimes();
  // A slot whose times are still out after four frames gives this frame no
  // GPU sample; its CPU time still counts.
  if (queriesMade_ && !pending_[slot_]) queries_.Timestamp(startQueries_[slot_]);
}

void PerformanceMonitor::CheckSwitch(double now) {
  nextCheck_ = now + kCheckInterval;
  const PerfSwitch::State shared = shared_.Refresh(now);
  folder_ = shared.folder;
  if (!shared.on) {
    on_ = false;  // the window in progress is dropped
    return;
  }
  // Only a change from off to on starts a window; staying on keeps the running window across
  // checks.
  if (!on_) {
    StartWindow(now);
    on_ = true;
  }
}

void PerformanceMonitor::ReadBackGpuTimes() {
  for (int i = 0; i < kSlots; ++i) {
    // A slot is read only once its end query is available; until then it stays pending and is
    // tried again next frame.
    if (!pending_[i] || !queries_.Available(endQueries_[i])) continue;
    const uint64_t start = queries_.Result(startQueries_[i]);
    const uint64_t end = queries_.Result(endQueries_[i]);
    pending_[i] = false;
    // A zero or backward interval gives no sample, but the slot is still freed.
    if (start >= end) continue;
    // The division by 1e6 takes nanoseconds to ms: 2,500,000 ns gives 2.5 ms.
    const double milliseconds = static_cast<double>(end - start) / 1e6;
    window_.gpuSum += milliseconds;
    window_.gpuMax = std::max(window_.gpuMax, milliseconds);
    window_.gpuFrames += 1;
  }
}

void PerformanceMonitor::FrameEnd(int width, int height, float renderScale) {
  if (!on_) return;
  const double now = clock_();
  // A pending slot means FrameBegin stamped no start, so no end is stamped and the slot does not
  // advance.
  if (queriesMade_ && !pending_[slot_]) {
    queries_.Timestamp(endQueries_[slot_]);
    pending_[slot_] = true;
    // With kSlots 4 the slots go 0, 1, 2, 3, 0, so a slot is reused four frames later.
    slot_ = (slot_ + 1) % kSlots;
  }
  const double milliseconds = (now - frameStart_) * 1000.0;
  window_.cpuSum += milliseconds;
  window_.cpuMax = std::max(window_.cpuMax, milliseconds);
  window_.cpuFrames += 1;
  if (now < window_.nextLine) return;

  WriteLine(now, width, height, renderScale);
  // Whether or not the line could be written: the next attempt is a window later.
  StartWindow(now);
}

void PerformanceMonitor::WriteLine(double now, int width, int height, float renderScale) const {
  // The 1 ms floor avoids dividing by zero when a window closes at its start time.
  const double seconds = std::max(now - window_.start, 0.001);
  PerfLine line;
  line.timeOfDay = TimeOfDay(std::time(nullptr));
  line.name = name_;
  line.width = width;
  line.height = height;
  line.scale = renderScale;
  // Every frame counts here, with or without a GPU sample: 300 frames over 5.0 s give 60.0 fps.
  line.fps = window_.cpuFrames / seconds;
  line.cpuAverage = window_.cpuSum / std::max(window_.cpuFrames, 1);
  line.cpuMax = window_.cpuMax;
  line.gpuAverage = window_.gpuFrames > 0 ? window_.gpuSum / window_.gpuFrames : -1.0;
  line.gpuMax = window_.gpuMax;
  // A failed write is ignored; FrameEnd still restarts the window.
  AppendToPerfLog(folder_, FormatPerfLine(line));
}

void PerformanceMonitor::StartWindow(double now) {
  // Resetting the whole Window clears the sums, maxima and counts before the new times are set.
  window_ = Window{};
  window_.start = now;
  window_.nextLine = now + kWindow;
}

void PerformanceMonitor::ReleaseQueries() {
  // Names are deleted only when all were made. The arrays are zeroed either way, so the next
  // FrameBegin generates new ones.
  if (queriesMade_) {
    queries_.Delete(kSlots, startQueries_);
    queries_.Delete(kSlots, endQueries_);
  }
  queriesMade_ = false;
  std::fill(std::begin(pending_), std::end(pending_), false);
  std::fill(std::begin(startQueries_), std::end(startQueries_), 0u);
  std::fill(std::begin(endQueries_), std::end(endQueries_), 0u);
}

}  // namespace kivfx
