/*
 * Implements the pass timer. Each GL context gets a record, found by Current under the mutex.
 * BeginGroup opens an elapsed query, which the next group or EndFrame closes. EndFrame reads the
 * results and adds them to process-wide sums; every kFramesPerLine frames it writes one averaged
 * line and resets the sums.
 */
#include "framework/diagnostics/PassTimer.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "platform/Platform.h"

namespace kivfx {

namespace {

// Read once while the library loads.
const bool kPassTimesAtLoad = platform::HasEnvironmentVariable("FX_PASS_TIMES");

}  // namespace

PassTimer::PassTimer(bool enabled, GpuQueries& queries, Output output)
    : enabled_(enabled), queries_(queries), output_(std::move(output)) {
  // An empty Output becomes a writer to standard error, flushed after every line.
  if (!output_)
    output_ = [](const std::string& line) {
      std::fputs(line.c_str(), stderr);
      std::fflush(stderr);
    };
}

PassTimer& PassTimer::Shared() {
  static PassTimer timer(kPassTimesAtLoad, GpuQueries::GL());
  return timer;
}

// Records are keyed by the current GL context pointer. The std::list keeps returned references
// valid while other threads append records.
PassTimer::ContextTimes& PassTimer::Current() {
  void* const context = platform::CurrentGLContext();
  std::lock_guard<std::mutex> lock(mutex_);
  for (ContextTimes& times : contexts_)
    if (times.context == context) return times;
  contexts_.emplace_back();
  contexts_.back().context = context;
  return contexts_.back();
}

void PassTimer::AttachUser() { ++Current().users; }

void PassTimer::DetachUser() {
  ContextTimes& times = Current();
  // Returns while other instances still use this context.
  if (--times.users > 0) return;
  // The last instance of this context: its queries go with it.
  EndRunningGroup(times);
  if (times.made) queries_.Delete(kPassGroupCount, times.names);
  std::lock_guard<std::mutex> lock(mutex_);
  contexts_.remove_if([&times](const ContextTimes& other) { return &other == &times; });
}

void PassTimer::BeginGroup(PassGroup group) {
  ContextTimes& times = Current();
  if (!times.made) {
    queries_.Generate(kPassGroupCount, times.names);
    // If any name is 0, every name is deleted and zeroed, and made stays false. This frame then
    // times nothing, and the next Begin tries again.
    if (!AllNamed(kPassGroupCount, times.names)) {
      queries_.Delete(kPassGroupCount, times.names);  // name 0 is passed over
      std::fill(std::begin(times.names), std::end(times.names), 0u);
      return;
    }
    times.made = true;
  }
  EndRunningGroup(times);
  const int index = static_cast<int>(group);
  // A group outside the range still ends the running group but opens no query.
  if (index < 0 || index >= kPassGroupCount) return;
  queries_.BeginElapsed(times.names[index]);
  times.pending[index] = true;
  times.active = index;
}

void PassTimer::EndRunningGroup(ContextTimes& times) {
  if (times.active < 0) return;
  queries_.EndElapsed();
  times.active = -1;
}

void PassTimer::EndFrame() {
  ContextTimes& times = Current();
  EndRunningGroup(times);
  // Read without the lock: the read waits for this context's GPU work.
  double frame[kPassGroupCount] = {};
  for (int i = 0; i < kPassGroupCount; ++i) {
    if (!times.pending[i]) continue;
    // Nanoseconds to milliseconds. Groups that did not run this frame add 0.
    frame[i] = static_cast<double>(queries_.Result(times.names[i])) / 1e6;
    times.pending[i] = false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (int i = 0; i < kPassGroupCount; ++i) sums_[i] += frame[i];
  // frames_ counts frames from every context, so with two contexts a line covers 15 frames of
  // each. FormatLine still divides by 30: a sum of 3.0 ms prints 0.100.
  frames_ = (frames_ + 1) % kFramesPerLine;
  if (frames_ != 0) return;
  output_(FormatLine(sums_));
  std::fill(std::begin(sums_), std::end(sums_), 0.0);
}

std::string PassTimer::FormatLine(const double (&sums)[kPassGroupCount]) {
  std::string line = "passes ms:";
  char value[32];
  for (int i = 0; i < kPassGroupCount; ++i) {
    std::snprintf(value, sizeof value, " %s %.3f", kPassGroupLabels[i], sums[i] / kFramesPerLine);
    line += value;
  }
  return line + "\n";
}

}  // namespace kivfx
