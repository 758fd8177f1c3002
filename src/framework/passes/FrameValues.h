// The plan of a frame (FramePipeline::PlanFrame): every value the passes
// read, worked out once at the frame's start, the sizes of its textures and
// the list of the passes that run. Nothing here changes while the frame
// draws; only the clocks as the frame leaves them carry into the next frame
// (FramePipeline keeps them). Each group reads what it needs of it.
#pragma once
#include <GL/glew.h>

#include <optional>

#include "framework/core/FrameMath.h"
#include "framework/core/PassList.h"
#include "framework/gl/FrameBindings.h"
#include "host/FrameClock.h"

namespace kivfx {

// The clocks as a frame leaves them, worked out once when it is planned.
struct FrameClocks {
  FrameStep frameStep;
  BeatCounter beatCounter;
};

struct FrameValues {
  PassList passes;       // the passes that run, in order
  FrameSizes sizes;      // of every texture, by its size rule
  GLuint hostInput = 0;  // the host's input texture
  Float2 maxUV;
  Float2 fieldTexel;
  Viewport host;                                 // the viewport current on entry
  ffglex::FramebufferBindings hostFramebuffers;  // the draw and read framebuffers bound on entry
  float renderScale = 1.0f;
  bool bigOutput = false;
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

  PixelSize Size(SizeRule rule) const { return sizes[rule]; }
  // What the frame puts back at its end: read once per frame, no query per pass.
  HostBindings Host() const { return {hostFramebuffers, host}; }
};

}  // namespace kivfx
