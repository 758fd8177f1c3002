// An effect's configuration: which framework features run and at what sizes.
// The effect sets it in its constructor (through FXBase); it is fixed when
// construction ends, and the frame pipeline only reads it.
#pragma once

namespace kivfx {

struct FXConfig {
  int autoMaterial = 0;               // debris material row for Material = Auto, 0..9
  bool frameworkMotion = false;       // the framework's motion field pass runs
  bool motionReveal = false;          // FX_MOTION_REVEAL; revealField is bound
  bool genericInertia = false;        // FX_GENERIC_INERTIA; inertia low-pass and inertiaField
  bool make3D = false;                // FX_MAKE_3D; the effect offers Studio_3D
  bool brandEnabled = false;          // FX_BRAND; the two brand hooks
  bool stateEnabled = false;          // state program and state passes
  float stateScale = 1.0f;            // state target size relative to the host viewport
  int stateIterations = 1;            // state passes per frame
  bool preEnabled = false;            // pre program and pre-pass
  float preScale = 0.5f;              // pre target size relative to the render size
  double prePixelBudget = 1036800.0;  // largest pixel count of the pre target
  struct {
    int width = 0;  // above 0: the pre target has exactly this size (32-bit float texels)
    int height = 0;
  } preFixedSize;
  int historyFrames = 0;         // echo frames kept, 0..4
  float historyScale = 0.5f;     // echo frame size relative to the host viewport
  float historyInterval = 0.1f;  // seconds between echo frames; a "Delay" parameter replaces it
};

}  // namespace kivfx
