#include "framework/passes/field/FieldGroup.h"

#include <initializer_list>

namespace kivfx {

bool FieldGroup::Compile() {
  return mask_.Compile() && blur_.Compile() && (!config_.frameworkMotion || motionProgram_.Compile()) &&
         physDiff_.Compile() && phys_.Compile() && fieldStab_.Compile() &&
         (!config_.genericInertia || inertia_.Compile());
}

void FieldGroup::Release() {
  for (PassProgramBase* program : std::initializer_list<PassProgramBase*>{&mask_, &blur_, &fieldStab_, &motionProgram_,
                                                                          &physDiff_, &phys_, &inertia_})
    program->Release();
  targets_.Release();
}

void FieldGroup::Prepare(FramePreparation& preparation) {
  const PixelSize size = preparation.frame.Size(SizeRule::Field);
  if (Ready(size)) return;
  if (!targets_.Create(size, config_.frameworkMotion, config_.genericInertia)) {
    preparation.failed = true;
    return;
  }
  fieldWarmUp_.Start();
  motionWarmUp_.Start();
  physicsWarmUp_.Start();
}

void FieldGroup::Draw(PassGroup, FrameDraw& draw) {
  const PassList& passes = draw.frame.passes;
  MaskPass(draw);
  BlurHorizontalPass(draw);
  BlurVerticalPass(draw);
  FieldStabPass(draw);
  if (passes.Runs(Pass::Motion)) MotionPass(draw);
  PhysDiffPass(draw);
  PhysPass(draw);
  if (passes.Runs(Pass::InertiaLowPass)) InertiaPass(draw);

  const PixelSize size = targets_.size;
  FrameTextures& textures = draw.textures;
  textures.Publish(Texture::MaskField, {targets_.maskField.Newest().GetTexture(), 0, size});
  textures.Publish(Texture::MotionField,
                   {config_.frameworkMotion ? targets_.motionField.Newest().GetTexture() : 0u, 0, size});
  textures.Publish(Texture::Physics, {targets_.physics.NewestPhysics().GetTexture(), 0, size});
  textures.Publish(Texture::Inertia, {targets_.inertia.GetTexture(), 0, size});
}

// In: the frame input. Out: the first field target (r mask, a luma) and,
// with the framework's motion, the motion luma target.
void FieldGroup::MaskPass(FrameDraw& draw) {
  const FieldTargets& fields = targets_;
  const PassTarget output =
      draw.frame.passes.Runs(Pass::Motion) ? PassTarget::Into(fields.maskOutput) : PassTarget::Into(fields.first);
  DrawPass(draw.bindings, mask_, draw.quad, output,
           {{MaskProgram::kInputTexture, draw.textures[Texture::FrameInput].texture}},
           {{MaskProgram::kMaxUV, draw.frame.maxUV},
            {MaskProgram::kFieldTexel, draw.frame.fieldTexel},
            {MaskProgram::kMaskMode, draw.frame.maskMode},
            {MaskProgram::kLumaKey, draw.frame.lumaKey}});
}

// In: the first field target. Out: the second, blurred along x into g and b.
void FieldGroup::BlurHorizontalPass(FrameDraw& draw) {
  FieldTargets& fields = targets_;
  DrawPass(draw.bindings, blur_, draw.quad, PassTarget::Into(fields.second),
           {{BlurProgram::kSrc, fields.first.GetTexture()}},
           {{BlurProgram::kDir, 1.0f / static_cast<float>(kFieldWidth), 0.0f}, {BlurProgram::kPassIndex, 0.0f}});
}

// In: the second field target. Out: the first, g and b blurred along y.
void FieldGroup::BlurVerticalPass(FrameDraw& draw) {
  FieldTargets& fields = targets_;
  DrawPass(draw.bindings, blur_, draw.quad, PassTarget::Into(fields.first),
           {{BlurProgram::kSrc, fields.second.GetTexture()}},
           {{BlurProgram::kDir, 0.0f, draw.frame.fieldTexel.y}, {BlurProgram::kPassIndex, 1.0f}});
}

// In: the blurred field, the previous mask field. Out: the mask field pair.
void FieldGroup::FieldStabPass(FrameDraw& draw) {
  PingPong& maskField = targets_.maskField;
  WarmUpCounter& warmUp = fieldWarmUp_;
  DrawPass(draw.bindings, fieldStab_, draw.quad, PassTarget::Into(maskField.Next()),
           {{FieldStabProgram::kCurTex, targets_.first.GetTexture()},
            {FieldStabProgram::kPrevTex, maskField.Newest().GetTexture()}},
           {{FieldStabProgram::kAmin, FieldSmoothingAmin(draw.frame.edgeSmooth, draw.frame.retention)},
            {FieldStabProgram::kWarm, warmUp.Warm()}});
  maskField.Flip();
  warmUp.Advance();
}

// In: the luma of the frame input's four taps per field texel, as the mask
// pass took it, the previous motion field. Out: the motion field pair.
void FieldGroup::MotionPass(FrameDraw& draw) {
  PingPong& motionField = targets_.motionField;
  WarmUpCounter& warmUp = motionWarmUp_;
  DrawPass(draw.bindings, motionProgram_, draw.quad, PassTarget::Into(motionField.Next()),
           {{MotionProgram::kLumaTex, targets_.motionLuma.GetTexture()},
            {MotionProgram::kPrevTex, motionField.Newest().GetTexture()}},
           {{MotionProgram::kFieldTexel, draw.frame.fieldTexel},
            {MotionProgram::kSens, draw.frame.motionSens},
            {MotionProgram::kDecay, draw.frame.motionFieldDecay},
            {MotionProgram::kWarm, warmUp.Warm()}});
  motionField.Flip();
  warmUp.Advance();
}

// In: the newest mask field, the spring picture at the physics index (the
// previous signal). Out: the physics differences, the signal's differences
// that the flow window would otherwise sample six times per position.
void FieldGroup::PhysDiffPass(FrameDraw& draw) {
  FieldTargets& fields = targets_;
  DrawPass(draw.bindings, physDiff_, draw.quad, PassTarget::Into(fields.physDiff),
           {{PhysDiffProgram::kFieldTex, fields.maskField.Newest().GetTexture()},
            {PhysDiffProgram::kPhysVTex, fields.physics.NewestSpring().GetTexture()}},
           {});
}

// In: the newest mask field, the physics and spring pictures at the shared
// index, the physics differences. Out: one draw writes the spring pair
// (location 0) and the physics pair (location 1) at the other index, both
// from the same previous pictures; then the index flips.
void FieldGroup::PhysPass(FrameDraw& draw) {
  PhysicsPairs& pairs = targets_.physics;
  WarmUpCounter& warmUp = physicsWarmUp_;
  DrawPass(draw.bindings, phys_, draw.quad, PassTarget::Into(pairs.NextOutput()),
           {{PhysProgram::kFieldTex, targets_.maskField.Newest().GetTexture()},
            {PhysProgram::kPhysTex, pairs.NewestPhysics().GetTexture()},
            {PhysProgram::kPhysVTex, pairs.NewestSpring().GetTexture()},
            {PhysProgram::kDiffTex, targets_.physDiff.GetTexture()}},
           {{PhysProgram::kFieldTexel, draw.frame.fieldTexel},
            {PhysProgram::kDt, draw.frame.step},
            {PhysProgram::kWarm, warmUp.Warm()},
            {PhysProgram::kInertia, draw.frame.inertia}});
  pairs.Flip();
  warmUp.Advance();
}

// In: the newest physics picture. Out: the inertia target, the displacement
// low-passed once at field size instead of per output pixel.
void FieldGroup::InertiaPass(FrameDraw& draw) {
  DrawPass(draw.bindings, inertia_, draw.quad, PassTarget::Into(targets_.inertia),
           {{InertiaProgram::kPhysTex, targets_.physics.NewestPhysics().GetTexture()}},
           {{InertiaProgram::kAspYX, AspectYX(draw.frame.host.width, draw.frame.host.height)}});
}

}  // namespace kivfx
