// Pass group "fields", all at the field size (480 x field height): the mask
// pass, two blur passes and the field smoothing make the mask field; the
// motion field (from the mask pass's luma), the physics differences, the
// physics pass and, for big outputs, the inertia low-pass follow.
#include "framework/FramePipeline.h"

namespace kivfx {

void FramePipeline::RunFieldsGroup(const FrameValues& frame) {
  MaskPass(frame);
  BlurHorizontalPass(frame);
  BlurVerticalPass(frame);
  FieldStabPass(frame);
  if (config_.frameworkMotion) MotionPass(frame);
  // The passes above smoothed with the previous frame's step; physics and
  // debris use this frame's.
  state_.frameStep.Update(frame.hostTime);
  PhysDiffPass(frame);
  PhysPass(frame);
  if (frame.inertiaLowPass && state_.fields.inertia.Exists()) InertiaPass(frame);

  kivfx::SetViewport(frame.host);
  if (effect_.Overrides(FXHook::BeforeEffectPasses)) effect_.BeforeEffectPasses();
}

// In: the current input. Out: the first field target (r mask, a luma) and,
// with the framework's motion, the motion luma target.
void FramePipeline::MaskPass(const FrameValues& frame) {
  const kivfx::FieldTargets& fields = state_.fields;
  const PassOutput output = config_.frameworkMotion ? PassOutput::Into(fields.maskOutput, frame.Host())
                                                    : PassOutput::Into(fields.first, frame.Host());
  DrawPass(programs_.mask, quad_, output, {{"inputTexture", 0, frame.currentInput}},
           {{"maxUV", frame.maxUV},
            {"fieldTexel", frame.fieldTexel},
            {"maskMode", frame.maskMode},
            {"lumaKey", frame.lumaKey}});
}

// In: the first field target. Out: the second, blurred along x into g and b.
void FramePipeline::BlurHorizontalPass(const FrameValues& frame) {
  kivfx::FieldTargets& fields = state_.fields;
  DrawPass(programs_.blur, quad_, PassOutput::Into(fields.second, frame.Host()), {{"src", 0, fields.first.GetTexture()}},
           {{"dir", 1.0f / static_cast<float>(kivfx::kFieldWidth), 0.0f}, {"passIndex", 0.0f}});
}

// In: the second field target. Out: the first, g and b blurred along y.
void FramePipeline::BlurVerticalPass(const FrameValues& frame) {
  kivfx::FieldTargets& fields = state_.fields;
  DrawPass(programs_.blur, quad_, PassOutput::Into(fields.first, frame.Host()), {{"src", 0, fields.second.GetTexture()}},
           {{"dir", 0.0f, frame.fieldTexel.y}, {"passIndex", 1.0f}});
}

// In: the blurred field, the previous mask field. Out: the mask field pair.
void FramePipeline::FieldStabPass(const FrameValues& frame) {
  kivfx::PingPong& maskField = state_.fields.maskField;
  kivfx::WarmUpCounter& warmUp = state_.warmUps.field;
  DrawPass(programs_.fieldStab, quad_, PassOutput::Into(maskField.Next(), frame.Host()),
           {{"curTex", 0, state_.fields.first.GetTexture()}, {"prevTex", 1, maskField.Newest().GetTexture()}},
           {{"amin", kivfx::FieldSmoothingAmin(frame.edgeSmooth, frame.retention)}, {"warm", warmUp.Warm()}});
  maskField.Flip();
  warmUp.Advance();
}

// In: the luma of the current input's four taps per field texel, as the mask
// pass took it, the previous motion field. Out: the motion field pair.
void FramePipeline::MotionPass(const FrameValues& frame) {
  kivfx::PingPong& motionField = state_.fields.motionField;
  kivfx::WarmUpCounter& warmUp = state_.warmUps.motion;
  DrawPass(programs_.motion, quad_, PassOutput::Into(motionField.Next(), frame.Host()),
           {{"lumaTex", 0, state_.fields.motionLuma.GetTexture()}, {"prevTex", 1, motionField.Newest().GetTexture()}},
           {{"fieldTexel", frame.fieldTexel},
            {"sens", frame.motionSens},
            {"decay", frame.motionFieldDecay},
            {"warm", warmUp.Warm()}});
  motionField.Flip();
  warmUp.Advance();
  state_.lastFrame.motionField = true;
}

// In: the newest mask field, the spring picture at the physics index (the
// previous signal). Out: the physics differences, the signal's differences
// that the flow window would otherwise sample six times per position.
void FramePipeline::PhysDiffPass(const FrameValues& frame) {
  kivfx::FieldTargets& fields = state_.fields;
  DrawPass(programs_.physDiff, quad_, PassOutput::Into(fields.physDiff, frame.Host()),
           {{"fieldTex", 0, fields.maskField.Newest().GetTexture()},
            {"physVTex", 1, fields.physics.NewestSpring().GetTexture()}},
           {});
}

// In: the newest mask field, the physics and spring pictures at the shared
// index, the physics differences. Out: one draw writes the spring pair
// (location 0) and the physics pair (location 1) at the other index, both
// from the same previous pictures; then the index flips.
void FramePipeline::PhysPass(const FrameValues& frame) {
  kivfx::PhysicsPairs& pairs = state_.fields.physics;
  kivfx::WarmUpCounter& warmUp = state_.warmUps.physics;
  DrawPass(programs_.phys, quad_, PassOutput::Into(pairs.NextOutput(), frame.Host()),
           {{"fieldTex", 0, state_.fields.maskField.Newest().GetTexture()},
            {"physTex", 1, pairs.NewestPhysics().GetTexture()},
            {"physVTex", 2, pairs.NewestSpring().GetTexture()},
            {"diffTex", 3, state_.fields.physDiff.GetTexture()}},
           {{"fieldTexel", frame.fieldTexel},
            {"dt", state_.frameStep.step},
            {"warm", warmUp.Warm()},
            {"inertia", frame.inertia}});
  pairs.index = 1 - pairs.index;
  warmUp.Advance();
}

// In: the newest physics picture. Out: the inertia target, the displacement
// low-passed once at field size instead of per output pixel.
void FramePipeline::InertiaPass(const FrameValues& frame) {
  DrawPass(programs_.inertia, quad_, PassOutput::Into(state_.fields.inertia, frame.Host()),
           {{"physTex", 0, state_.fields.physics.NewestPhysics().GetTexture()}},
           {{"aspYX", kivfx::AspectYX(frame.host.width, frame.host.height)}});
  state_.lastFrame.inertiaLowPass = true;
}

}  // namespace kivfx
