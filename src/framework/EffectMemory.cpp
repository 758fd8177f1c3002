// Pass groups "hist", "pre" and "state": the effect memory that an effect may
// switch on (echo history, pre-pass, state passes). Not built yet: an effect
// that switches them on gets its pre and state programs compiled in Init, and
// the groups draw nothing.
#include "framework/FXBase.h"

bool FXBase::CompileEchoCopyProgram() { return true; }

void FXBase::CaptureEcho(const kivfx::FrameValues&) {}

void FXBase::PrePass(const kivfx::FrameValues&) {}

void FXBase::StatePasses(const kivfx::FrameValues&) {}

// Units 4, 8 and 9 to 12 of the main pass.
void FXBase::BindEffectMemory(kivfx::ScopedPassInputs&) {}

void FXBase::ReleaseEffectMemory() {}
