// What the last frame ran, for tests and diagnostics: each pass group notes
// its passes here.
#pragma once
#include "framework/core/FrameMath.h"

namespace kivfx {

// Where the main pass draws: straight into the host's framebuffer, into the
// pooled scale target (then the blit pass), or into the pooled effect target
// (then the debris passes).
enum class MainPassCase { Direct, Scaled, Debris };

struct FrameReport {
  bool stabilisation = false;
  bool reveal = false;
  bool motionField = false;
  bool inertiaLowPass = false;
  int echoCaptures = 0;  // echo slots drawn
  bool prePass = false;
  int stateDraws = 0;
  MainPassCase mainCase = MainPassCase::Direct;
  MainVariant mainProgram = MainVariant::Full;  // which main program drew
};

}  // namespace kivfx
