// The performance monitor of one effect instance. While the process-wide
// switch is on it measures every frame that Render draws (CPU time from the
// monotonic clock, GPU time from timestamp queries read back without
// stalling) and every 5 s appends one line to "perf.log". While off it costs
// one clock read per frame and a look at the switch every 3 s.
#pragma once
#include <GL/glew.h>

#include <functional>
#include <string>

#include "framework/diagnostics/GpuQueries.h"
#include "framework/diagnostics/PerfSwitch.h"

namespace kivfx {

// Seconds of the process's monotonic clock.
double MonotonicSeconds();

class PerformanceMonitor {
 public:
  using Clock = std::function<double()>;
  static constexpr double kCheckInterval = 3.0;  // seconds between looks at the switch
  static constexpr double kWindow = 5.0;         // seconds per log line
  static constexpr int kSlots = 4;               // frames whose GPU times may be in flight

  // The real clock, the process's switch, GL, the registered plug-in name.
  PerformanceMonitor();
  PerformanceMonitor(Clock clock, PerfSwitch& shared, GpuQueries& queries, std::string name);
  // GL names are given back by ReleaseQueries in the GL release, never here:
  // a destructor may run without the instance's context current.
  ~PerformanceMonitor() = default;
  PerformanceMonitor(const PerformanceMonitor&) = delete;
  PerformanceMonitor& operator=(const PerformanceMonitor&) = delete;

  // First thing of a measured frame (GL context current).
  void FrameBegin();
  // Last thing of the frame: the host viewport's size and the render scale.
  void FrameEnd(int width, int height, float renderScale);
  // Deletes the timestamp queries (GL release). On state, folder and window stay.
  void ReleaseQueries();

  bool On() const { return on_; }
  bool QueriesMade() const { return queriesMade_; }
  const std::string& Folder() const { return folder_; }

 private:
  struct Window {
    double start = 0.0;
    double nextLine = 0.0;
    double cpuSum = 0.0, cpuMax = 0.0;  // ms
    double gpuSum = 0.0, gpuMax = 0.0;  // ms
    int cpuFrames = 0;
    int gpuFrames = 0;
  };

  void CheckSwitch(double now);
  void ReadBackGpuTimes();
  void WriteLine(double now, int width, int height, float renderScale) const;
  void StartWindow(double now);

  Clock clock_;
  PerfSwitch& shared_;
  GpuQueries& queries_;
  std::string name_;

  bool on_ = false;
  bool queriesMade_ = false;
  GLuint startQueries_[kSlots] = {};
  GLuint endQueries_[kSlots] = {};
  bool pending_[kSlots] = {};
  int slot_ = 0;
  double nextCheck_ = 0.0;
  double frameStart_ = 0.0;
  Window window_;
  std::string folder_;
};

}  // namespace kivfx
