// Pass group "debris": pieces that break off the moving body. Not built yet:
// PrepareDebris answers false, so the main pass never draws for debris and
// the frame looks as with debris off.
#include "framework/FXBase.h"

bool FXBase::PrepareDebris(int, int) { return false; }

void FXBase::RenderDebris(const kivfx::FrameValues&) {}

void FXBase::ReleaseDebris() {}
