// The pass timer: with FX_PASS_TIMES present when the library loads, the GPU
// time of each pass group (PassGroup.h), measured with elapsed-time queries
// and printed every 30 frames as per-frame averages on standard error:
//   "passes ms: stab 0.012 fields 0.340 hist 0.000 ... debris 0.000"
// It reads its results with a blocking query at the end of every frame, so it
// slows the frame down: a diagnostic only. One per process.
//
// Query objects belong to one GL context, so each context the timer runs in
// has its own queries, one per group, and its own running group; hosts may
// run frames in several contexts on several threads at once. The sums and the line are
// the process's. A context's queries go when its last instance lets go of the
// timer (Detach, at GL release), so a new context that happens to get a
// destroyed one's handle starts with queries of its own.
#pragma once
#include <GL/glew.h>

#include <functional>
#include <list>
#include <mutex>
#include <string>

#include "framework/diagnostics/GpuQueries.h"
#include "framework/core/PassGroup.h"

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
  // An instance starts or stops using the timer in the current GL context;
  // the context's queries are deleted when its last user detaches. Every
  // Attach is followed by one Detach in the same context.
  void Attach() {
    if (enabled_) AttachUser();
  }
  void Detach() {
    if (enabled_) DetachUser();
  }
  bool Enabled() const { return enabled_; }

  // "passes ms: stab %.3f fields %.3f ... debris %.3f\n" for these sums over
  // kFramesPerLine frames.
  static std::string FormatLine(const double (&sums)[kPassGroupCount]);

 private:
  // What the timer keeps for one GL context. Only the thread on which that
  // context is current touches it after finding it.
  struct ContextTimes {
    void* context = nullptr;
    int users = 0;  // attached instances
    bool made = false;
    GLuint names[kPassGroupCount] = {};
    bool pending[kPassGroupCount] = {};
    int active = -1;
  };

  void BeginGroup(PassGroup group);
  void EndFrame();
  void AttachUser();
  void DetachUser();
  // The current context's record, made on first need.
  ContextTimes& Current();
  void EndRunningGroup(ContextTimes& times);

  bool enabled_;
  GpuQueries& queries_;
  Output output_;
  std::mutex mutex_;  // guards contexts_ (the list), sums_ and frames_
  std::list<ContextTimes> contexts_;  // a list keeps the records where they are
  double sums_[kPassGroupCount] = {};  // ms
  int frames_ = 0;  // since the last line, over all contexts
};

}  // namespace kivfx
