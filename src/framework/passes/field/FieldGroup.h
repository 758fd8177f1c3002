// Pass group "fields", all at the field size (480 x field height): the mask
// pass, two blur passes and the field smoothing make the mask field; the
// motion field (from the mask pass's luma), the physics differences, the
// physics pass and, for big outputs, the inertia low-pass follow. The group
// owns the programs of these passes, the field-size targets and the warm-ups
// of their histories. Like every GL holder here its destructor makes no GL
// call: Release() frees the programs and the targets in the GL release.
//
// Passes: Pass::Mask to Pass::InertiaLowPass. Publishes Texture::MaskField,
// Texture::MotionField, Texture::Physics and Texture::Inertia.
#pragma once
#include <GL/glew.h>

#include <optional>

#include "ffgl/FFGLScreenQuad.h"
#include "framework/core/FXConfig.h"
#include "framework/core/FrameMath.h"
#include "framework/core/GroupHistory.h"
#include "framework/gl/PassDraw.h"
#include "framework/gl/PassProgram.h"
#include "framework/passes/FrameGroup.h"
#include "framework/passes/field/FieldPrograms.h"
#include "framework/passes/field/FieldTargets.h"

namespace kivfx {

class FieldGroup final : public FrameGroup {
 public:
  // The effect's configuration (fixed once it is constructed) says whether
  // the group has the motion field and the generic inertia's low-pass.
  explicit FieldGroup(const FXConfig& config) : config_(config) {}

  // GL initialisation: the group's programs, the motion pass's with the
  // framework's motion, the inertia low-pass's with the generic inertia; the
  // first failure ends it with false.
  bool Compile();
  // Whether every field target exists at `size`: when not, this frame's
  // preparation makes them anew and every field history starts cold.
  bool Ready(PixelSize size) const { return targets_.Ready(size, config_.frameworkMotion, config_.genericInertia); }
  // Makes every field target exist at the field size. Without them the frame
  // cannot draw (FramePreparation::failed); nothing is left and the next frame
  // tries again.
  void Prepare(FramePreparation& preparation) override;
  // The mask field (mask, two blurs, smoothing) and the motion field, which
  // smooth with the previous frame's step; the physics differences, the
  // physics pass with this frame's step and the inertia low-pass, as the list
  // has them.
  void Draw(PassGroup label, FrameDraw& draw) override;
  // GL release: every program and field-size target goes. The warm-up
  // counters stay; re-creating the targets resets them.
  void Release() override;

  const FieldTargets& Targets() const { return targets_; }
  const WarmUpCounter& FieldWarmUp() const { return fieldWarmUp_; }
  const WarmUpCounter& MotionWarmUp() const { return motionWarmUp_; }
  const WarmUpCounter& PhysicsWarmUp() const { return physicsWarmUp_; }

 private:
  void MaskPass(FrameDraw& draw);
  void BlurHorizontalPass(FrameDraw& draw);
  void BlurVerticalPass(FrameDraw& draw);
  void FieldStabPass(FrameDraw& draw);
  void MotionPass(FrameDraw& draw);
  void PhysDiffPass(FrameDraw& draw);
  void PhysPass(FrameDraw& draw);
  void InertiaPass(FrameDraw& draw);

  const FXConfig& config_;
  PassProgram<MaskProgram> mask_;
  PassProgram<BlurProgram> blur_;
  PassProgram<FieldStabProgram> fieldStab_;
  PassProgram<MotionProgram> motionProgram_;  // with the framework's motion
  PassProgram<PhysDiffProgram> physDiff_;
  PassProgram<PhysProgram> phys_;
  PassProgram<InertiaProgram> inertia_;  // with the generic inertia
  FieldTargets targets_;
  WarmUpCounter fieldWarmUp_;
  WarmUpCounter motionWarmUp_;
  WarmUpCounter physicsWarmUp_;
};

}  // namespace kivfx
