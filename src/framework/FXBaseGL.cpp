// The GL hooks of FXBase. The main program is bound with its default and
// parameter uniforms when Render runs; Render leaves the picture in the host's
// framebuffer inside the host's viewport.
#include "framework/FXBase.h"

FFResult FXBase::Init() { return ffgl::kSuccess; }

// Draws the main program over the host viewport, input on unit 0 with maxUV;
// fails without a usable input.
FFResult FXBase::Render(ProcessOpenGLStruct* frame) { return ffglqs::Effect::Render(frame); }

void FXBase::Clean() {}
