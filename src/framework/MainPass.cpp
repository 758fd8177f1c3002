// Pass group "main": the effect's own program draws straight into the host's
// framebuffer, into the pooled scale target at the render size (then drawn up
// to the host viewport by the "blit" group, kivfx::ScaledOutput), or into the
// pooled effect target for the debris passes.
#include <optional>

#include "framework/FramePipeline.h"

namespace kivfx {

MainPassCase FramePipeline::ChooseMainTarget(const FrameValues& frame) {
  const float debris = ParameterOr(frame.debris, kDebrisMissing);
  if (frame.material != 0 && debris > kOffEpsilon &&
      state_.debris.Prepare(frame.renderSize, {frame.host.width, frame.host.height}))
    return MainPassCase::Debris;
  if (DrawsOffscreen(frame.renderScale) && state_.scaled.Prepare(frame.renderSize)) return MainPassCase::Scaled;
  return MainPassCase::Direct;
}

// The full main program, or the lean variant that draws the same picture for
// these parameters with less work per pixel.
ffglex::FFGLShader& FramePipeline::ChooseMainProgram(const FrameValues& frame) {
  const MainVariant variant = frame.mainVariant;
  ffglex::FFGLShader* lean = variant == MainVariant::LeanTaps    ? &programs_.leanTaps
                             : variant == MainVariant::LeanField ? &programs_.leanField
                                                                 : nullptr;
  // Without the generic inertia both lean cases are the same text.
  if (lean == &programs_.leanField && !config_.genericInertia) lean = &programs_.leanTaps;
  if (lean == nullptr || !lean->IsReady()) return effect_.MainProgram();
  state_.lastFrame.mainProgram = lean == &programs_.leanField ? MainVariant::LeanField : MainVariant::LeanTaps;
  return *lean;
}

// The main program, bound again (the passes before ended with no program):
// inputs and framework uniforms, the effect's hooks around one draw. A lean
// variant gets the SDK's uniforms here, as the full program got them.
void FramePipeline::MainPass(const FrameValues& frame, MainPassCase where) {
  const ffglex::FFGLFBO* offscreen = where == MainPassCase::Scaled   ? state_.scaled.Target()
                                     : where == MainPassCase::Debris ? state_.debris.EffectTarget()
                                                                     : nullptr;
  std::optional<ffglex::ScopedFBOBinding> target;
  std::optional<ffglex::ScopedViewport> viewport;
  if (offscreen != nullptr) {
    target.emplace(offscreen->GetGLID(), frame.hostFramebuffers);
    viewport.emplace(Viewport{0, 0, frame.renderSize.width, frame.renderSize.height}, frame.host);
    ClearBoundFramebuffer();
  } else {
    SetViewport(frame.host);
  }

  ffglex::FFGLShader& program = ChooseMainProgram(frame);
  ffglex::ScopedShaderBinding bound(program.GetGLID());
  if (&program != &effect_.MainProgram()) effect_.SendSdkUniforms(program);
  ScopedPassInputs inputs(program);
  BindMainPassInputs(frame, program, inputs);
  if (!inputs.Complete()) return;
  // Off-screen the effect sees the render size; directly it keeps what the
  // SDK sent (the viewport stored at initialisation or resize).
  if (offscreen != nullptr)
    program.Set("resolution", static_cast<float>(frame.renderSize.width), static_cast<float>(frame.renderSize.height));

  const bool brand = config_.brandEnabled;
  if (brand && effect_.Overrides(FXHook::BrandBeforeDraw)) effect_.BrandBeforeDraw(program.GetGLID());
  if (effect_.Overrides(FXHook::BeforeMainDraw)) effect_.BeforeMainDraw();
  quad_.Draw();
  if (effect_.Overrides(FXHook::AfterMainDraw)) effect_.AfterMainDraw();
  if (brand && effect_.Overrides(FXHook::BrandAfterDraw)) effect_.BrandAfterDraw();
}

// Units from the table in TextureUnits.h. A sampler whose feature is off is
// neither bound nor set.
void FramePipeline::BindMainPassInputs(const FrameValues& frame, ffglex::FFGLShader& program,
                                       ScopedPassInputs& inputs) {
  const FieldTargets& fields = state_.fields.Targets();
  inputs.Bind(kInputTextureUnit, frame.currentInput);
  program.Set("maxUV", frame.maxUV.x, frame.maxUV.y);
  program.Set("fieldTexel", frame.fieldTexel.x, frame.fieldTexel.y);
  // The SDK sent the host's value; the picture and the debris use one within range.
  program.Set("Inertia", frame.inertia);
  inputs.Bind(kMaskFieldUnit, fields.maskField.Newest().GetTexture());
  program.Set("beatClock", state_.beatCounter.Advance(frame.barPhase));
  if (config_.frameworkMotion) inputs.Bind(kMotionFieldUnit, fields.motionField.Newest().GetTexture());
  inputs.Bind(kPhysFieldUnit, fields.physics.NewestPhysics().GetTexture());
  if (config_.genericInertia) {
    if (frame.bigOutput) inputs.Bind(kInertiaFieldUnit, fields.inertia.GetTexture());
    program.Set("fxInertiaPre", frame.bigOutput ? 1.0f : 0.0f);
  }
  const PingPong& reveal = state_.stab.Targets().reveal;
  if (config_.motionReveal && reveal.Newest().Exists()) inputs.Bind(kRevealFieldUnit, reveal.Newest().GetTexture());
  BindEffectMemory(frame, program, inputs);
}

}  // namespace kivfx
