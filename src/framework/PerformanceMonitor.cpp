// The performance monitor and the pass timer that bracket every frame and
// every pass group. Not built yet: they measure nothing.
#include "framework/FXBase.h"

void FXBase::PerfFrameBegin() {}

void FXBase::PerfFrameEnd(int, int, float) {}

void FXBase::PassTimerBegin(kivfx::PassGroup) {}

void FXBase::PassTimerFrameEnd() {}

void FXBase::ReleasePerfQueries() {}
