// Where the frame pipeline hands over to the diagnostics: the instance's
// performance monitor and the process's pass timer (both off by default).
#include "framework/pipeline/FramePipeline.h"
#include "framework/diagnostics/PassTimer.h"

namespace kivfx {

void FramePipeline::PerfFrameBegin() { perf_.FrameBegin(); }

void FramePipeline::PerfFrameEnd(int width, int height, float renderScale) {
  perf_.FrameEnd(width, height, renderScale);
}

void FramePipeline::PassTimerBegin(PassGroup group) {
  PassTimer& timer = PassTimer::Shared();
  if (!passTimerAttached_) {
    timer.Attach();
    passTimerAttached_ = true;
  }
  timer.Begin(group);
}

void FramePipeline::PassTimerFrameEnd() { PassTimer::Shared().FrameEnd(); }

// At GL release: the monitor's queries, and the pass timer's for this context
// when no other instance there still uses them.
void FramePipeline::ReleasePerfQueries() {
  perf_.ReleaseQueries();
  if (passTimerAttached_) PassTimer::Shared().Detach();
  passTimerAttached_ = false;
}

}  // namespace kivfx
