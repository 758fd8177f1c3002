// What the last frame ran, for tests and diagnostics: its pass list, the
// features that were off, and what the passes counted as they drew.
#pragma once
#include <cstdint>

#include "framework/core/FeatureSwitches.h"
#include "framework/core/FrameMath.h"
#include "framework/core/PassList.h"

namespace kivfx {

struct FrameReport {
  PassList passes;           // the passes that ran, in order
  uint32_t featuresOff = 0;  // FeatureSwitches::Off() as the frame drew
  int echoCaptures = 0;      // echo slots drawn
  int stateDraws = 0;
  MainVariant mainProgram = MainVariant::Full;  // which main program drew

  bool Ran(Pass pass) const { return passes.Runs(pass); }
  MainPassCase MainCase() const { return passes.MainCase(); }
  bool Off(Feature feature) const { return ((featuresOff >> static_cast<int>(feature)) & 1u) != 0; }
};

}  // namespace kivfx
