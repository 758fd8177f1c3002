// The pass timer: with FX_PASS_TIMES present when the library loads, the GPU
// time of each of the eight pass groups, measured with elapsed-time queries
// and printed every 30 frames as per-frame averages on standard error:
//   "passes ms: stab 0.012 fields 0.340 hist 0.000 ... debris 0.000"
// It reads its results with a blocking query at the end of every frame, so it
// slows the frame down: a diagnostic only. One per process.
#pragma once
#include <GL/glew.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/GpuQueries.h"
#include "framework/PipelineState.h"

namespace kivfx {

class PassTimer {
 public:
  static constexpr int kFramesPerLine = 30;
  using Output = std::function<void(const std::string&)>;

  // Output defaults to standard error.
  PassTimer(bool enabled, GpuQueries& queries, Output output = {});
  // The process's timer, enabled when FX_PASS_TIMES was present at load.
  static PassTimer& Shared();

  // Group `group` begins; the group before it (if any) ends.
  void Begin(PassGroup group) {
    if (enabled_) BeginGroup(group);
  }
  // The frame ends: the running group ends and the results are read.
  void FrameEnd() {
    if (enabled_) EndFrame();
  }
  bool Enabled() const { return enabled_; }

  // "passes ms: stab %.3f fields %.3f ... debris %.3f\n" for these sums over
  // kFramesPerLine frames.
  static std::string FormatLine(const double (&sums)[kPassGroupCount]);

 private:
  void BeginGroup(PassGroup group);
  void EndFrame();
  void EndRunningGroup();
  void SelectContext(void* context);

  bool enabled_;
  GpuQueries& queries_;
  Output output_;
  // The eight queries of each GL context the timer ran in (normally one).
  struct ContextQueries {
    void* context = nullptr;
    GLuint names[kPassGroupCount] = {};
  };
  std::vector<ContextQueries> contexts_;
  const GLuint* names_ = nullptr;  // those of the current frame's context
  bool pending_[kPassGroupCount] = {};
  double sums_[kPassGroupCount] = {};  // ms
  int active_ = -1;
  int frames_ = 0;  // since the last line
};

}  // namespace kivfx
