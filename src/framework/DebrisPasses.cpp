// Pass group "debris": the pipeline's side of the Debris unit. Debris::Prepare
// makes the effect target at the render size and the tile list at the output
// size ready before the main pass (ChooseMainTarget); RenderDebris gathers
// the frame's values and fields and runs the debris passes, which draw the
// effect target and the pieces into the host's framebuffer.
#include "framework/FramePipeline.h"

namespace kivfx {

void FramePipeline::RenderDebris(FrameBindings& bindings, const FrameValues& frame) {
  const FieldTargets& fields = state_.fields.Targets();
  DebrisFrame debris;
  debris.dt = frame.step;
  debris.amount = frame.debrisAmount;
  debris.materialOption = frame.material;
  debris.autoMaterial = config_.autoMaterial;
  debris.collide = frame.collide;
  debris.ground = frame.ground;
  debris.inertia = frame.inertia;
  debris.maskField = fields.maskField.Newest().GetTexture();
  debris.physField = fields.physics.NewestPhysics().GetTexture();
  debris.motionField = config_.frameworkMotion ? fields.motionField.Newest().GetTexture() : 0;
  debris.host = frame.host;
  state_.debris.Render(bindings, quad_, debris);
}

}  // namespace kivfx
