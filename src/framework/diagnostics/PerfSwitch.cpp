/*
 * Gives every caller in the process one shared answer to the performance switch. It rescans the
 * environment and the folders' "perf_on" markers at most once per interval, and a mutex makes
 * concurrent callers share one scan.
 */
#include "framework/diagnostics/PerfSwitch.h"

#include "platform/Platform.h"

namespace kivfx {

PerfSwitch::PerfSwitch() : folders([] { return platform::PerfFolders(); }) {}

PerfSwitch::State PerfSwitch::Refresh(double now) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Between scans the cached answer is returned. A next scan more than kClockJump ahead (now 100,
  // nextScan 115) means the clock went back, so a scan runs at once.
  if (now < nextScan && nextScan - now <= kClockJump) return {on, folder};
  nextScan = now + kScanInterval;
  on = platform::HasEnvironmentVariable("FX_PERF");
  folder.clear();
  const std::vector<std::string> candidates = folders ? folders() : std::vector<std::string>{};
  for (const std::string& candidate : candidates) {
    if (platform::PathExists(candidate + "perf_on")) {
      on = true;
      folder = candidate;
      return {on, folder};
    }
  }
  // With FX_PERF but no marker, the log goes to the first folder; with no folders it stays "".
  if (on && !candidates.empty()) folder = candidates.front();
  return {on, folder};
}

PerfSwitch& PerfSwitch::Shared() {
  static PerfSwitch shared;
  return shared;
}

}  // namespace kivfx
