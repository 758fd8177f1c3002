// Where the frame pipeline hands over to the diagnostics: the instance's
// performance monitor and the process's pass timer (both off by default).
#include "framework/FXBase.h"
#include "framework/PassTimer.h"

void FXBase::PerfFrameBegin() { perf_.FrameBegin(); }

void FXBase::PerfFrameEnd(int width, int height, float renderScale) { perf_.FrameEnd(width, height, renderScale); }

void FXBase::PassTimerBegin(kivfx::PassGroup group) { kivfx::PassTimer::Shared().Begin(group); }

void FXBase::PassTimerFrameEnd() { kivfx::PassTimer::Shared().FrameEnd(); }

void FXBase::ReleasePerfQueries() { perf_.ReleaseQueries(); }
