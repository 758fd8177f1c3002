// Pass group "main": the effect's own program draws straight into the host's
// framebuffer, into the pooled scale target at the render size (then drawn up
// to the host viewport by the "blit" group, kivfx::ScaledOutput), or into the
// pooled effect target for the debris passes.
#include "framework/FramePipeline.h"

namespace kivfx {

MainPassCase FramePipeline::ChooseMainTarget(const FrameValues& frame) {
  if (frame.material != kMaterialNone && frame.debrisAmount > kOffEpsilon &&
      state_.debris.Prepare(frame.renderSize, {frame.host.width, frame.host.height}))
    return MainPassCase::Debris;
  if (DrawsOffscreen(frame.renderScale) && state_.scaled.Prepare(frame.renderSize)) return MainPassCase::Scaled;
  return MainPassCase::Direct;
}

// The full main program, or the lean variant that draws the same picture for
// these parameters with less work per pixel.
FramePipeline::MainProgram FramePipeline::ChooseMainProgram(const FrameValues& frame) {
  const MainVariant variant = frame.mainVariant;
  MainProgram lean{};
  if (variant == MainVariant::LeanField && config_.genericInertia) {
    lean = {&programs_.leanField, &programs_.leanFieldUniforms};
  } else if (variant != MainVariant::Full) {
    // Without the generic inertia both lean cases are the same text.
    lean = {&programs_.leanTaps, &programs_.leanTapsUniforms};
  }
  if (lean.program == nullptr || !lean.program->IsReady())
    return {&effect_.MainProgram(), &programs_.mainUniforms};
  state_.lastFrame.mainProgram = lean.program == &programs_.leanField ? MainVariant::LeanField : MainVariant::LeanTaps;
  return lean;
}

// The program that draws gets the SDK's uniforms, then the framework's (its
// `resolution` and `Inertia` win), its inputs, and the effect's hooks around
// one draw. No other main program is bound or sent anything.
void FramePipeline::MainPass(FrameBindings& bindings, const FrameValues& frame, MainPassCase where) {
  const ffglex::FFGLFBO* offscreen = where == MainPassCase::Scaled   ? state_.scaled.Target()
                                     : where == MainPassCase::Debris ? state_.debris.EffectTarget()
                                                                     : nullptr;
  if (offscreen != nullptr) {
    bindings.Target(offscreen->GetGLID(), {0, 0, frame.renderSize.width, frame.renderSize.height});
    ClearBoundFramebuffer();
  } else {
    bindings.HostTarget();
  }

  const MainProgram chosen = ChooseMainProgram(frame);
  EffectUniformTable& program = *chosen.uniforms;
  program.Resolve(effect_, *chosen.program);  // nothing to do unless it was compiled anew
  bindings.Program(program.GetGLID());
  effect_.SendSdkUniforms(program.Sdk());
  BindMainPassInputs(bindings, frame, program);
  // Off-screen the effect sees the render size; directly it keeps what the
  // SDK sent (the viewport stored at initialisation or resize).
  if (offscreen != nullptr) program.Set(EffectUniform::Resolution, Float2{frame.renderSize.width * 1.0f,
                                                                          frame.renderSize.height * 1.0f});

  // A hook may bind what it likes: it finds unit 0 active, and afterwards
  // every binding is made again.
  const bool brandBefore = config_.brandEnabled && effect_.Overrides(FXHook::BrandBeforeDraw);
  const bool brandAfter = config_.brandEnabled && effect_.Overrides(FXHook::BrandAfterDraw);
  const bool before = effect_.Overrides(FXHook::BeforeMainDraw);
  const bool after = effect_.Overrides(FXHook::AfterMainDraw);
  if (brandBefore || before) {
    bindings.Forget();
    if (brandBefore) effect_.BrandBeforeDraw(program.GetGLID());
    if (before) effect_.BeforeMainDraw();
    bindings.Forget();
  }
  bindings.VertexArray(quad_.GetVertexArray());
  glDrawArrays(GL_TRIANGLES, 0, 6);
  if (after || brandAfter) {
    bindings.Forget();
    if (after) effect_.AfterMainDraw();
    if (brandAfter) effect_.BrandAfterDraw();
    bindings.Forget();
  }
}

// Units from the table in TextureUnits.h; a sampler whose feature is off
// reads the input (EffectInputs).
void FramePipeline::BindMainPassInputs(FrameBindings& bindings, const FrameValues& frame,
                                       const EffectUniformTable& program) {
  const FieldTargets& fields = state_.fields.Targets();
  EffectInputs inputs(bindings, frame.currentInput);
  program.Set(EffectUniform::MaxUV, frame.maxUV);
  program.Set(EffectUniform::FieldTexel, frame.fieldTexel);
  // The SDK sent the host's value; the picture and the debris use one within range.
  program.Set(EffectUniform::Inertia, frame.inertia);
  inputs.Bind(kMaskFieldUnit, fields.maskField.Newest().GetTexture());
  program.Set(EffectUniform::BeatClock, state_.beatCounter.Advance(frame.barPhase));
  if (config_.frameworkMotion) inputs.Bind(kMotionFieldUnit, fields.motionField.Newest().GetTexture());
  inputs.Bind(kPhysFieldUnit, fields.physics.NewestPhysics().GetTexture());
  if (config_.genericInertia) {
    if (frame.bigOutput) inputs.Bind(kInertiaFieldUnit, fields.inertia.GetTexture());
    program.Set(EffectUniform::FxInertiaPre, frame.bigOutput ? 1.0f : 0.0f);
  }
  const PingPong& reveal = state_.stab.Targets().reveal;
  if (config_.motionReveal && reveal.Newest().Exists()) inputs.Bind(kRevealFieldUnit, reveal.Newest().GetTexture());
  BindEffectMemory(frame, program, inputs);
  inputs.Finish();
}

}  // namespace kivfx
