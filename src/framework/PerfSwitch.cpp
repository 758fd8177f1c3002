/*
 * Decides the performance switch, rescanning the environment and the marker folders at most every
 * kScanInterval seconds.
 */
#include "framework/PerfSwitch.h"

#include "platform/Platform.h"

namespace kivfx {

PerfSwitch::PerfSwitch() : folders([] { return platform::PerfFolders(); }) {}

void PerfSwitch::Refresh(double now) {
  // Returns until a scan is due, unless nextScan lies more than kClockJump ahead: with nextScan
  // 13, now 11 returns, but now 1 rescans.
  if (now < nextScan && nextScan - now <= kClockJump) return;
  nextScan = now + kScanInterval;
  on = platform::HasEnvironmentVariable("FX_PERF");
  folder.clear();
  const std::vector<std::string> candidates = folders ? folders() : std::vector<std::string>{};
  for (const std::string& candidate : candidates) {
    if (platform::PathExists(candidate + "perf_on")) {
      on = true;
      folder = candidate;
      return;
    }
  }
  if (on && !candidates.empty()) folder = candidates.front();
}

PerfSwitch& PerfSwitch::Shared() {
  static PerfSwitch shared;
  return shared;
}

}  // namespace kivfx
