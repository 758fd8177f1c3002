// Whether the performance monitor runs, and where its log goes: one answer
// for the whole process, refreshed at most every 3 s however many instances
// ask. On when FX_PERF is present (any value) or when a "perf_on" marker sits
// in one of the KivFX folders; the folder of the first marker found, else the
// first KivFX folder, receives "perf.log".
#pragma once
#include <functional>
#include <mutex>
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
  PerfSwitch(const PerfSwitch&) = delete;
  PerfSwitch& operator=(const PerfSwitch&) = delete;

  struct State {
    bool on;
    std::string folder;
  };
  // Scans again when the last scan is 3 s old (or the clock went back), and
  // answers the switch as it then stands. Instances on several render threads
  // may ask at once: one of them scans, the others wait for its answer.
  State Refresh(double now);

  // The process's switch, shared by every instance of every thread.
  static PerfSwitch& Shared();

 private:
  std::mutex mutex_;  // guards on, folder and nextScan
};

}  // namespace kivfx
