// The "fields" group's targets, all at the field size (480 x field height):
// the mask and blur targets, the mask and motion field histories, the motion
// luma, the physics differences, the spring and physics pairs and the inertia
// target. FieldGroup owns them.
#pragma once
#include <GL/glew.h>

#include "ffgl/FFGLFBO.h"
#include "framework/core/FrameMath.h"
#include "framework/gl/MultiTargetFramebuffer.h"
#include "framework/gl/RenderTargets.h"

namespace kivfx {

// The spring pair and the physics pair share one index: the physics pass reads
// the pictures at the index and writes both others in one draw, through the
// output at the other index, then the index flips.
struct PhysicsPairs {
  ffglex::FFGLFBO spring[2];          // rg spring velocity, ba the previous soft mask and luma
  ffglex::FFGLFBO physics[2];         // rg body velocity, ba displacement
  MultiTargetFramebuffer outputs[2];  // spring[i] on attachment 0, physics[i] on 1
  int index = 0;

  const ffglex::FFGLFBO& NewestPhysics() const { return physics[index]; }
  const ffglex::FFGLFBO& NewestSpring() const { return spring[index]; }
  const MultiTargetFramebuffer& NextOutput() const { return outputs[1 - index]; }
  // After the physics pass: the pictures it wrote become the newest.
  void Flip() { index = 1 - index; }
  // Both outputs anew over the targets as they are now; on failure neither is left.
  bool RecreateOutputs();
  bool Exists() const;
  void Release();
};

// Everything at the field size (480 x field height), 16-bit float but the
// physics differences.
struct FieldTargets {
  PixelSize size;          // at the last complete creation; 0 x 0 when none
  ffglex::FFGLFBO first;   // mask pass output, then the vertical blur
  ffglex::FFGLFBO second;  // horizontal blur
  PingPong maskField;
  PingPong motionField;  // only with the framework's motion
  // Only with the framework's motion: the mask pass's luma for the motion
  // pass, 32-bit float so that the motion field is what the input gives; the
  // mask pass writes `first` and it together through `maskOutput`.
  ffglex::FFGLFBO motionLuma;
  MultiTargetFramebuffer maskOutput;  // first on attachment 0, motionLuma on 1
  // The signal's differences for the physics pass, 32-bit float so that
  // sampling them gives what sampling the signal twice and subtracting gives.
  ffglex::FFGLFBO physDiff;
  PhysicsPairs physics;
  ffglex::FFGLFBO inertia;  // only with generic inertia

  // Whether every target the flags call for exists at `wanted`.
  bool Ready(PixelSize wanted, bool motion, bool withInertia) const;
  // Creates every target anew at `wanted`; the motion, spring and physics
  // pictures start cleared (at rest). On failure nothing is left and the
  // stored size is 0 x 0, so the next frame tries the whole creation again.
  bool Create(PixelSize wanted, bool motion, bool withInertia);
  void Release();

 private:
  bool CreateAll(PixelSize wanted, bool motion, bool withInertia);
  void LabelAll() const;  // names for GPU debuggers, once per creation
};

}  // namespace kivfx
