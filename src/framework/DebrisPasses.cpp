// Pass group "debris": the pipeline's side of the Debris unit. Debris::Prepare
// makes the effect target at the render size and the tile list at the output
// size ready before the main pass (ChooseMainTarget); RenderDebris gathers
// the frame's values and fields and runs the debris passes, which draw the
// effect target and the pieces into the host's framebuffer.
#include <algorithm>

#include "framework/FramePipeline.h"

namespace kivfx {

// Hosts may send any float: the amounts are kept within their parameters'
// ranges, so that no piece is flung to infinity.
void FramePipeline::RenderDebris(const FrameValues& frame) {
  const FieldTargets& fields = state_.fields.Targets();
  DebrisFrame debris;
  debris.dt = state_.frameStep.step;
  debris.amount = std::clamp(ParameterOr(frame.debris, kDebrisMissing), 0.0f, 1.0f);
  debris.materialOption = frame.material;
  debris.autoMaterial = config_.autoMaterial;
  debris.collide = std::clamp(frame.collide, 0.0f, 1.0f);
  debris.ground = std::clamp(frame.ground, 0.0f, 1.0f);
  debris.inertia = frame.inertia;
  debris.maskField = fields.maskField.Newest().GetTexture();
  debris.physField = fields.physics.NewestPhysics().GetTexture();
  debris.motionField = config_.frameworkMotion ? fields.motionField.Newest().GetTexture() : 0;
  debris.host = frame.Host();
  state_.debris.Render(quad_, debris);
}

}  // namespace kivfx
