// Pass group "debris": FXBase's side of the Debris unit. PrepareDebris makes
// the effect target at the render size ready before the main pass;
// RenderDebris gathers the frame's parameters and fields and runs the debris
// passes, which draw the effect target and the pieces into the host's
// framebuffer.
#include "framework/FXBase.h"

bool FXBase::PrepareDebris(int width, int height) { return pipeline_.debris.Prepare(width, height); }

void FXBase::RenderDebris(const kivfx::FrameValues& frame) {
  using kivfx::ParameterOr;
  const kivfx::FieldTargets& fields = pipeline_.fields;
  kivfx::DebrisFrame debris;
  debris.dt = frameStep.step;
  debris.amount = ParameterOr(ParamValue("Debris"), kivfx::kDebrisMissing);
  debris.materialOption = kivfx::MaterialIndex(ParamValue("Material"));
  debris.autoMaterial = config.autoMaterial;
  debris.collide = ParameterOr(ParamValue("Collide"), kivfx::kCollideMissing);
  debris.ground = ParameterOr(ParamValue("Ground"), kivfx::kGroundMissing);
  debris.inertia = frame.inertia;
  debris.maskField = fields.maskField.Newest().GetTexture();
  debris.physField = fields.physics.NewestPhysics().GetTexture();
  debris.motionField = config.frameworkMotion ? fields.motionField.Newest().GetTexture() : 0;
  debris.host = frame.host;
  pipeline_.debris.Render(quad, debris);
}

void FXBase::ReleaseDebris() { pipeline_.debris.Release(); }

void FXBase::UseDebrisProgramTexts(const kivfx::DebrisProgramTexts& texts) { pipeline_.debris.UseProgramTexts(texts); }
