// Whether the performance monitor runs, and where its log goes: one answer
// for the whole process, refreshed at most every 3 s however many instances
// ask. On when FX_PERF is present (any value) or when a "perf_on" marker sits
// in one of the KivFX folders; the folder of the first marker found, else the
// first KivFX folder, receives "perf.log".
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace kivfx {

struct PerfSwitch {
  static constexpr double kScanInterval = 3.0;  // seconds between scans
  static constexpr double kClockJump = 10.0;    // a next scan further ahead means the clock went back

  bool on = false;
  std::string folder;     // UTF-8, ending in a path separator; "" for the current folder
  double nextScan = 0.0;  // monotonic seconds
  // The KivFX folders in the order they are tried.
  std::function<std::vector<std::string>()> folders;

  PerfSwitch();
  // Scans again when the last scan is 3 s old (or the clock went back).
  void Refresh(double now);

  // The process's switch (plain global: every instance runs on the host's
  // rendering thread, one after another).
  static PerfSwitch& Shared();
};

}  // namespace kivfx
