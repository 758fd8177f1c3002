// Pass group "debris": the pipeline's side of the Debris unit. Debris::Prepare
// makes the effect target at the render size and the tile list at the output
// size ready before the main pass (ChooseMainTarget); RenderDebris takes the
// values the plan gave the group, adds this frame's fields and runs the debris passes, which draw the
// effect target and the pieces into the host's framebuffer.
#include "framework/pipeline/FramePipeline.h"

namespace kivfx {

void FramePipeline::RenderDebris(FrameBindings& bindings, const FrameValues& frame) {
  const FieldTargets& fields = state_.fields.Targets();
  DebrisFrame debris = frame.debris;
  debris.maskField = fields.maskField.Newest().GetTexture();
  debris.physField = fields.physics.NewestPhysics().GetTexture();
  debris.motionField = config_.frameworkMotion ? fields.motionField.Newest().GetTexture() : 0;
  state_.debris.Render(bindings, quad_, debris);
}

}  // namespace kivfx
