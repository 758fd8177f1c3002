// The values a frame computes at its start (FramePipeline::PlanFrame), for
// every pass group to read; only the clocks as the frame leaves them carry
// into the next frame (FramePipeline keeps them).
#pragma once
#include <GL/glew.h>

#include <optional>

#include "framework/core/FrameMath.h"
#include "framework/gl/FrameBindings.h"
#include "framework/passes/debris/Debris.h"
#include "framework/passes/field/FieldGroup.h"
#include "framework/passes/stab/StabGroup.h"
#include "host/FrameClock.h"

namespace kivfx {

// The clocks as a frame leaves them, worked out once when it is planned.
struct FrameClocks {
  FrameStep frameStep;
  BeatCounter beatCounter;
};

// Computed at the start of every frame; only `clocksAfter` carries into the next.
struct FrameValues {
  Float2 maxUV;
  PixelSize fieldSize;
  Float2 fieldTexel;
  Viewport host;                                 // the viewport current on entry
  ffglex::FramebufferBindings hostFramebuffers;  // the draw and read framebuffers bound on entry
  float renderScale = 1.0f;
  PixelSize renderSize;
  bool bigOutput = false;
  PixelSize stabilisedInputSize;
  std::optional<float> scope;
  float maskMode = 0.0f;
  float lumaKey = 0.0f;
  std::optional<float> edgeSmooth;
  float retention = 0.0f;  // with the previous frame's step
  bool revealDue = false;
  float inertia = 0.0f;         // Inertia within its range (InertiaAmount): for every pass and program
  bool inertiaLowPass = false;  // big output and Inertia > 0
  // Motion_Sens and Motion_Decay as the motion field and reveal passes use
  // them (decays with the previous frame's step, like retention).
  float motionSens = 0.0f;
  float motionFieldDecay = 0.0f;
  float revealThreshold = 0.0f;
  float revealDecay = 0.0f;
  float debrisAmount = 0.0f;                    // Debris within 0..1 (UnitAmount), 0 when the effect has none
  int material = 0;                             // the Material option, 0 "None", 1 "Auto", then the rows
  float collide = 1.0f;                         // Collide within 0..1, 1 when missing
  float ground = 1.0f;                          // Ground within 0..1, 1 when missing
  MainVariant mainVariant = MainVariant::Full;  // the main program that draws this frame's picture
  float echoInterval = 0.0f;                    // seconds between echo captures (Delay)
  double hostTime = 0.0;                        // the host clock at this frame
  float barPhase = 0.0f;                        // the host's bar phase at this frame
  float previousStep = 1.0f / 60.0f;            // the frame step before this frame: the smoothing passes'
  float step = 1.0f / 60.0f;                    // this frame's step: physics and debris
  // A bar that wraps on this frame is counted after "pre" and "state" and
  // before "main": the effect memory sees the bar counter before it counts.
  float beatClockBeforeBar = 0.0f;  // bar counter + phase, the new bar not counted ("pre", "state")
  float beatClock = 0.0f;           // the new bar counted ("main")
  FrameClocks clocksAfter;          // the frame step and bar counter as this frame leaves them
  // Each group's values, filled by the plan. The current input and the field
  // pictures are the draw's: the "stab" group's output becomes the fields'
  // input, and debris reads the fields' newest pictures.
  StabFrame stab;
  FieldFrame fields;
  DebrisFrame debris;
  // What the frame puts back at its end: read once per frame, no query per pass.
  HostBindings Host() const { return {hostFramebuffers, host}; }
  // The host's input; the newest stabilised picture once the input
  // stabilisation has run.
  GLuint currentInput = 0;
};

}  // namespace kivfx
