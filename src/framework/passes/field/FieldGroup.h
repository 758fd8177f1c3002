// Pass group "fields", all at the field size (480 x field height): the mask
// pass, two blur passes and the field smoothing make the mask field; the
// motion field (from the mask pass's luma), the physics differences, the
// physics pass and, for big outputs, the inertia low-pass follow. The group
// owns the programs of these passes, the field-size targets and the warm-ups
// of their histories. Like every GL holder here its destructor makes no GL
// call: Release() frees the programs and the targets in the GL release.
#pragma once
#include <GL/glew.h>

#include <optional>

#include "ffgl/FFGLScreenQuad.h"
#include "framework/passes/field/FieldTargets.h"
#include "framework/core/FrameMath.h"
#include "framework/core/FrameReport.h"
#include "framework/core/GroupHistory.h"
#include "framework/gl/PassDraw.h"
#include "framework/gl/PassProgram.h"
#include "framework/passes/field/FieldPrograms.h"

namespace kivfx {

// What the "fields" group takes from the frame.
struct FieldFrame {
  GLuint input = 0;  // the current input: the stabilised one when the "stab" group ran
  Float2 maxUV;
  Float2 fieldTexel;
  float maskMode = 0.0f;
  float lumaKey = 0.0f;
  std::optional<float> edgeSmooth;
  float retention = 0.0f;  // with the previous frame's step
  bool motion = false;     // the framework's motion field
  float motionSens = 0.0f;
  float motionFieldDecay = 0.0f;
  float inertia = 0.0f;
  bool inertiaLowPass = false;  // big output and Inertia > 0
  PixelSize hostSize;           // of the host viewport (aspYX)
  float step = 1.0f / 60.0f;    // this frame's step (physics)
};

// What Prepare found.
enum class FieldTargetsState { Ready, Created, Failed };

class FieldGroup {
 public:
  FieldGroup() = default;
  FieldGroup(const FieldGroup&) = delete;
  FieldGroup& operator=(const FieldGroup&) = delete;

  // GL initialisation: the group's programs, the motion pass's with the
  // framework's motion, the inertia low-pass's with the generic inertia; the
  // first failure ends it with false.
  bool Compile(bool motion, bool withInertia);
  // Makes every target the flags call for exist at `size`. New targets hold
  // no history: every field history starts cold (Created). Failed: nothing is
  // left and the next frame tries again.
  FieldTargetsState Prepare(PixelSize size, bool motion, bool withInertia);
  // The mask field (mask, two blurs, smoothing) and, with the framework's
  // motion, the motion field: they smooth with the previous frame's step.
  void RenderMaskAndMotion(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame, FrameReport& report);
  // The physics differences, the physics pass with this frame's step and,
  // when due and made, the inertia low-pass.
  void RenderPhysics(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame, FrameReport& report);
  // GL release: every program and field-size target goes. The warm-up
  // counters stay; re-creating the targets resets them.
  void Release();

  const FieldTargets& Targets() const { return targets_; }
  const WarmUpCounter& FieldWarmUp() const { return fieldWarmUp_; }
  const WarmUpCounter& MotionWarmUp() const { return motionWarmUp_; }
  const WarmUpCounter& PhysicsWarmUp() const { return physicsWarmUp_; }

 private:
  void MaskPass(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame);
  void BlurHorizontalPass(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame);
  void BlurVerticalPass(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame);
  void FieldStabPass(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame);
  void MotionPass(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame);
  void PhysDiffPass(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame);
  void PhysPass(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame);
  void InertiaPass(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame);

  PassProgram<MaskProgram> mask_;
  PassProgram<BlurProgram> blur_;
  PassProgram<FieldStabProgram> fieldStab_;
  PassProgram<MotionProgram> motion_;  // with the framework's motion
  PassProgram<PhysDiffProgram> physDiff_;
  PassProgram<PhysProgram> phys_;
  PassProgram<InertiaProgram> inertia_;  // with the generic inertia
  FieldTargets targets_;
  WarmUpCounter fieldWarmUp_;
  WarmUpCounter motionWarmUp_;
  WarmUpCounter physicsWarmUp_;
};

}  // namespace kivfx
