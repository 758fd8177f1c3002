// The render targets one effect instance owns: the field-size targets of the
// analysis passes, the stabilised input and reveal pairs. A target is an
// ffglex::FFGLFBO; since creating over a target that still exists fails, every
// creation here releases first.
#pragma once
#include <GL/glew.h>

#include <functional>

#include "ffgl/FFGLFBO.h"
#include "framework/FrameMath.h"
#include "framework/MultiTargetFramebuffer.h"

namespace kivfx {

// Releases the target, then creates it at `size` in `format`.
bool RecreateTarget(ffglex::FFGLFBO& target, PixelSize size, GLenum format);

// Fills the target with transparent black. The framebuffer bindings, the
// viewport and the clear colour are as they were afterwards.
void ClearTarget(const ffglex::FFGLFBO& target);
// Clears the framebuffer bound now to transparent black, keeping the clear colour.
void ClearBoundFramebuffer();

// A history of one picture. A pass reads Newest() and writes Next(), then
// Flip() makes the picture just written the newest.
class PingPong {
 public:
  const ffglex::FFGLFBO& Newest() const { return targets_[index_]; }
  const ffglex::FFGLFBO& Next() const { return targets_[1 - index_]; }
  void Flip() { index_ = 1 - index_; }
  int Index() const { return index_; }
  const ffglex::FFGLFBO& At(int i) const { return targets_[i & 1]; }

  bool Exists() const { return targets_[0].Exists() && targets_[1].Exists(); }
  // Both targets anew; on failure neither is left. The index stays.
  bool Recreate(PixelSize size, GLenum format);
  // The same, each target made by `create` (which releases it first).
  bool Recreate(PixelSize size, GLenum format,
                const std::function<bool(ffglex::FFGLFBO&, PixelSize, GLenum)>& create);
  void Clear() const;
  void Release();
  void Label(const char* label) const;

 private:
  ffglex::FFGLFBO targets_[2];
  int index_ = 0;
};

// The spring pair and the physics pair share one index: the physics pass reads
// the pictures at the index and writes both others in one draw, through the
// output at the other index, then the index flips.
struct PhysicsPairs {
  ffglex::FFGLFBO spring[2];   // rg spring velocity, ba the previous soft mask and luma
  ffglex::FFGLFBO physics[2];  // rg body velocity, ba displacement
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

// The "stab" group's pictures, at the stabilised input size.
struct StabTargets {
  PixelSize size;       // of the stabilised input pair; 0 x 0 when none
  PingPong stabilised;  // the input with its alpha smoothed over time (RGBA8)
  PingPong reveal;      // motion trail at the same size (RGBA8)

  void Release();
};

}  // namespace kivfx
