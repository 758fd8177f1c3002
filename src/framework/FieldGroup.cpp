#include "framework/FieldGroup.h"

namespace kivfx {

FieldTargetsState FieldGroup::Prepare(PixelSize size, bool motion, bool withInertia) {
  if (targets_.Ready(size, motion, withInertia)) return FieldTargetsState::Ready;
  if (!targets_.Create(size, motion, withInertia)) return FieldTargetsState::Failed;
  fieldWarmUp_.Start();
  motionWarmUp_.Start();
  physicsWarmUp_.Start();
  return FieldTargetsState::Created;
}

void FieldGroup::RenderMaskAndMotion(const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame, FrameReport& report) {
  MaskPass(quad, frame);
  BlurHorizontalPass(quad, frame);
  BlurVerticalPass(quad, frame);
  FieldStabPass(quad, frame);
  if (frame.motion) {
    MotionPass(quad, frame);
    report.motionField = true;
  }
}

void FieldGroup::RenderPhysics(const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame, float dt,
                               FrameReport& report) {
  PhysDiffPass(quad, frame);
  PhysPass(quad, frame, dt);
  if (frame.inertiaLowPass && targets_.inertia.Exists()) {
    InertiaPass(quad, frame);
    report.inertiaLowPass = true;
  }
}

// In: the current input. Out: the first field target (r mask, a luma) and,
// with the framework's motion, the motion luma target.
void FieldGroup::MaskPass(const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame) {
  const FieldTargets& fields = targets_;
  const PassOutput output =
      frame.motion ? PassOutput::Into(fields.maskOutput, frame.host) : PassOutput::Into(fields.first, frame.host);
  DrawPass(programs_.mask, quad, output, {{"inputTexture", 0, frame.input}},
           {{"maxUV", frame.maxUV},
            {"fieldTexel", frame.fieldTexel},
            {"maskMode", frame.maskMode},
            {"lumaKey", frame.lumaKey}});
}

// In: the first field target. Out: the second, blurred along x into g and b.
void FieldGroup::BlurHorizontalPass(const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame) {
  FieldTargets& fields = targets_;
  DrawPass(programs_.blur, quad, PassOutput::Into(fields.second, frame.host), {{"src", 0, fields.first.GetTexture()}},
           {{"dir", 1.0f / static_cast<float>(kFieldWidth), 0.0f}, {"passIndex", 0.0f}});
}

// In: the second field target. Out: the first, g and b blurred along y.
void FieldGroup::BlurVerticalPass(const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame) {
  FieldTargets& fields = targets_;
  DrawPass(programs_.blur, quad, PassOutput::Into(fields.first, frame.host), {{"src", 0, fields.second.GetTexture()}},
           {{"dir", 0.0f, frame.fieldTexel.y}, {"passIndex", 1.0f}});
}

// In: the blurred field, the previous mask field. Out: the mask field pair.
void FieldGroup::FieldStabPass(const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame) {
  PingPong& maskField = targets_.maskField;
  WarmUpCounter& warmUp = fieldWarmUp_;
  DrawPass(programs_.fieldStab, quad, PassOutput::Into(maskField.Next(), frame.host),
           {{"curTex", 0, targets_.first.GetTexture()}, {"prevTex", 1, maskField.Newest().GetTexture()}},
           {{"amin", FieldSmoothingAmin(frame.edgeSmooth, frame.retention)}, {"warm", warmUp.Warm()}});
  maskField.Flip();
  warmUp.Advance();
}

// In: the luma of the current input's four taps per field texel, as the mask
// pass took it, the previous motion field. Out: the motion field pair.
void FieldGroup::MotionPass(const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame) {
  PingPong& motionField = targets_.motionField;
  WarmUpCounter& warmUp = motionWarmUp_;
  DrawPass(programs_.motion, quad, PassOutput::Into(motionField.Next(), frame.host),
           {{"lumaTex", 0, targets_.motionLuma.GetTexture()}, {"prevTex", 1, motionField.Newest().GetTexture()}},
           {{"fieldTexel", frame.fieldTexel},
            {"sens", frame.motionSens},
            {"decay", frame.motionFieldDecay},
            {"warm", warmUp.Warm()}});
  motionField.Flip();
  warmUp.Advance();
}

// In: the newest mask field, the spring picture at the physics index (the
// previous signal). Out: the physics differences, the signal's differences
// that the flow window would otherwise sample six times per position.
void FieldGroup::PhysDiffPass(const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame) {
  FieldTargets& fields = targets_;
  DrawPass(programs_.physDiff, quad, PassOutput::Into(fields.physDiff, frame.host),
           {{"fieldTex", 0, fields.maskField.Newest().GetTexture()},
            {"physVTex", 1, fields.physics.NewestSpring().GetTexture()}},
           {});
}

// In: the newest mask field, the physics and spring pictures at the shared
// index, the physics differences. Out: one draw writes the spring pair
// (location 0) and the physics pair (location 1) at the other index, both
// from the same previous pictures; then the index flips.
void FieldGroup::PhysPass(const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame, float dt) {
  PhysicsPairs& pairs = targets_.physics;
  WarmUpCounter& warmUp = physicsWarmUp_;
  DrawPass(programs_.phys, quad, PassOutput::Into(pairs.NextOutput(), frame.host),
           {{"fieldTex", 0, targets_.maskField.Newest().GetTexture()},
            {"physTex", 1, pairs.NewestPhysics().GetTexture()},
            {"physVTex", 2, pairs.NewestSpring().GetTexture()},
            {"diffTex", 3, targets_.physDiff.GetTexture()}},
           {{"fieldTexel", frame.fieldTexel},
            {"dt", dt},
            {"warm", warmUp.Warm()},
            {"inertia", frame.inertia}});
  pairs.index = 1 - pairs.index;
  warmUp.Advance();
}

// In: the newest physics picture. Out: the inertia target, the displacement
// low-passed once at field size instead of per output pixel.
void FieldGroup::InertiaPass(const ffglex::FFGLScreenQuad& quad, const FieldFrame& frame) {
  DrawPass(programs_.inertia, quad, PassOutput::Into(targets_.inertia, frame.host),
           {{"physTex", 0, targets_.physics.NewestPhysics().GetTexture()}},
           {{"aspYX", AspectYX(frame.host.viewport.width, frame.host.viewport.height)}});
}

}  // namespace kivfx
