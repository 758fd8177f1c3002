#include "framework/passes/field/FieldGroup.h"

#include <initializer_list>

namespace kivfx {

bool FieldGroup::Compile(bool motion, bool withInertia) {
  return mask_.Compile() && blur_.Compile() && (!motion || motion_.Compile()) && physDiff_.Compile() &&
         phys_.Compile() && fieldStab_.Compile() && (!withInertia || inertia_.Compile());
}

void FieldGroup::Release() {
  for (PassProgramBase* program :
       std::initializer_list<PassProgramBase*>{&mask_, &blur_, &fieldStab_, &motion_, &physDiff_, &phys_, &inertia_})
    program->Release();
  targets_.Release();
}

FieldTargetsState FieldGroup::Prepare(PixelSize size, bool motion, bool withInertia) {
  if (targets_.Ready(size, motion, withInertia)) return FieldTargetsState::Ready;
  if (!targets_.Create(size, motion, withInertia)) return FieldTargetsState::Failed;
  fieldWarmUp_.Start();
  motionWarmUp_.Start();
  physicsWarmUp_.Start();
  return FieldTargetsState::Created;
}

void FieldGroup::RenderMaskAndMotion(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame, FrameReport& report) {
  MaskPass(bindings, quad, frame);
  BlurHorizontalPass(bindings, quad, frame);
  BlurVerticalPass(bindings, quad, frame);
  FieldStabPass(bindings, quad, frame);
  if (frame.motion) {
    MotionPass(bindings, quad, frame);
    report.motionField = true;
  }
}

void FieldGroup::RenderPhysics(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame,
                               FrameReport& report) {
  PhysDiffPass(bindings, quad, frame);
  PhysPass(bindings, quad, frame);
  if (frame.inertiaLowPass && targets_.inertia.Exists()) {
    InertiaPass(bindings, quad, frame);
    report.inertiaLowPass = true;
  }
}

// In: the current input. Out: the first field target (r mask, a luma) and,
// with the framework's motion, the motion luma target.
void FieldGroup::MaskPass(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame) {
  const FieldTargets& fields = targets_;
  const PassTarget output = frame.motion ? PassTarget::Into(fields.maskOutput) : PassTarget::Into(fields.first);
  DrawPass(bindings, mask_, quad, output, {{MaskProgram::kInputTexture, frame.input}},
           {{MaskProgram::kMaxUV, frame.maxUV},
            {MaskProgram::kFieldTexel, frame.fieldTexel},
            {MaskProgram::kMaskMode, frame.maskMode},
            {MaskProgram::kLumaKey, frame.lumaKey}});
}

// In: the first field target. Out: the second, blurred along x into g and b.
void FieldGroup::BlurHorizontalPass(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame) {
  FieldTargets& fields = targets_;
  DrawPass(bindings, blur_, quad, PassTarget::Into(fields.second), {{BlurProgram::kSrc, fields.first.GetTexture()}},
           {{BlurProgram::kDir, 1.0f / static_cast<float>(kFieldWidth), 0.0f}, {BlurProgram::kPassIndex, 0.0f}});
}

// In: the second field target. Out: the first, g and b blurred along y.
void FieldGroup::BlurVerticalPass(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame) {
  FieldTargets& fields = targets_;
  DrawPass(bindings, blur_, quad, PassTarget::Into(fields.first), {{BlurProgram::kSrc, fields.second.GetTexture()}},
           {{BlurProgram::kDir, 0.0f, frame.fieldTexel.y}, {BlurProgram::kPassIndex, 1.0f}});
}

// In: the blurred field, the previous mask field. Out: the mask field pair.
void FieldGroup::FieldStabPass(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame) {
  PingPong& maskField = targets_.maskField;
  WarmUpCounter& warmUp = fieldWarmUp_;
  DrawPass(bindings, fieldStab_, quad, PassTarget::Into(maskField.Next()),
           {{FieldStabProgram::kCurTex, targets_.first.GetTexture()},
            {FieldStabProgram::kPrevTex, maskField.Newest().GetTexture()}},
           {{FieldStabProgram::kAmin, FieldSmoothingAmin(frame.edgeSmooth, frame.retention)},
            {FieldStabProgram::kWarm, warmUp.Warm()}});
  maskField.Flip();
  warmUp.Advance();
}

// In: the luma of the current input's four taps per field texel, as the mask
// pass took it, the previous motion field. Out: the motion field pair.
void FieldGroup::MotionPass(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame) {
  PingPong& motionField = targets_.motionField;
  WarmUpCounter& warmUp = motionWarmUp_;
  DrawPass(bindings, motion_, quad, PassTarget::Into(motionField.Next()),
           {{MotionProgram::kLumaTex, targets_.motionLuma.GetTexture()},
            {MotionProgram::kPrevTex, motionField.Newest().GetTexture()}},
           {{MotionProgram::kFieldTexel, frame.fieldTexel},
            {MotionProgram::kSens, frame.motionSens},
            {MotionProgram::kDecay, frame.motionFieldDecay},
            {MotionProgram::kWarm, warmUp.Warm()}});
  motionField.Flip();
  warmUp.Advance();
}

// In: the newest mask field, the spring picture at the physics index (the
// previous signal). Out: the physics differences, the signal's differences
// that the flow window would otherwise sample six times per position.
void FieldGroup::PhysDiffPass(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame) {
  FieldTargets& fields = targets_;
  DrawPass(bindings, physDiff_, quad, PassTarget::Into(fields.physDiff),
           {{PhysDiffProgram::kFieldTex, fields.maskField.Newest().GetTexture()},
            {PhysDiffProgram::kPhysVTex, fields.physics.NewestSpring().GetTexture()}},
           {});
}

// In: the newest mask field, the physics and spring pictures at the shared
// index, the physics differences. Out: one draw writes the spring pair
// (location 0) and the physics pair (location 1) at the other index, both
// from the same previous pictures; then the index flips.
void FieldGroup::PhysPass(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame) {
  PhysicsPairs& pairs = targets_.physics;
  WarmUpCounter& warmUp = physicsWarmUp_;
  DrawPass(bindings, phys_, quad, PassTarget::Into(pairs.NextOutput()),
           {{PhysProgram::kFieldTex, targets_.maskField.Newest().GetTexture()},
            {PhysProgram::kPhysTex, pairs.NewestPhysics().GetTexture()},
            {PhysProgram::kPhysVTex, pairs.NewestSpring().GetTexture()},
            {PhysProgram::kDiffTex, targets_.physDiff.GetTexture()}},
           {{PhysProgram::kFieldTexel, frame.fieldTexel},
            {PhysProgram::kDt, frame.step},
            {PhysProgram::kWarm, warmUp.Warm()},
            {PhysProgram::kInertia, frame.inertia}});
  pairs.Flip();
  warmUp.Advance();
}

// In: the newest physics picture. Out: the inertia target, the displacement
// low-passed once at field size instead of per output pixel.
void FieldGroup::InertiaPass(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame) {
  DrawPass(bindings, inertia_, quad, PassTarget::Into(targets_.inertia),
           {{InertiaProgram::kPhysTex, targets_.physics.NewestPhysics().GetTexture()}},
           {{InertiaProgram::kAspYX, AspectYX(frame.hostSize.width, frame.hostSize.height)}});
}

}  // namespace kivfx
