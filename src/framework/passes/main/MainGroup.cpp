#include "framework/passes/main/MainGroup.h"

namespace kivfx {

void MainGroup::ResolveMainProgram() {
  effect_.MainProgram().Label("main");
  mainUniforms_.Resolve(effect_, effect_.MainProgram());
}

void MainGroup::CompileLeanVariants(const EffectProgramTexts& texts) {
  const auto compile = [this, &texts](ffglex::FFGLShader& program, EffectUniformTable& uniforms,
                                      const std::string& fragment) {
    if (program.IsReady()) return;
    if (!program.CompileProgram(texts.vertex, fragment)) return;
    program.Label("main");  // a lean variant is the main program to whoever debugs a frame
    uniforms.Resolve(effect_, program);
  };
  if (!texts.leanTaps.empty()) compile(leanTaps_, leanTapsUniforms_, texts.leanTaps);
  if (!texts.leanField.empty()) compile(leanField_, leanFieldUniforms_, texts.leanField);
}

void MainGroup::Release() {
  leanTaps_.ReleaseProgram();
  leanField_.ReleaseProgram();
  for (EffectUniformTable* uniforms : {&mainUniforms_, &leanTapsUniforms_, &leanFieldUniforms_})
    *uniforms = EffectUniformTable{};
}

MainGroup::ChosenProgram MainGroup::Choose(const FrameValues& frame, FrameReport& report) {
  const MainVariant variant = frame.mainVariant;
  ChosenProgram lean{};
  if (variant == MainVariant::LeanField && config_.genericInertia) {
    lean = {&leanField_, &leanFieldUniforms_};
  } else if (variant != MainVariant::Full) {
    // Without the generic inertia both lean cases are the same text.
    lean = {&leanTaps_, &leanTapsUniforms_};
  }
  if (lean.program == nullptr || !lean.program->IsReady()) return {&effect_.MainProgram(), &mainUniforms_};
  report.mainProgram = lean.program == &leanField_ ? MainVariant::LeanField : MainVariant::LeanTaps;
  return lean;
}

void MainGroup::Draw(PassGroup, FrameDraw& draw) {
  const FrameValues& frame = draw.frame;
  FrameBindings& bindings = draw.bindings;
  const MainPassCase where = frame.passes.MainCase();
  const PixelSize render = frame.Size(SizeRule::Render);
  if (where != MainPassCase::Direct) {
    const Texture target = where == MainPassCase::Scaled ? Texture::ScaleTarget : Texture::EffectTarget;
    bindings.Target(draw.textures[target].framebuffer, {0, 0, render.width, render.height});
    ClearBoundFramebuffer();
  } else {
    bindings.HostTarget();
  }

  const ChosenProgram chosen = Choose(frame, draw.report);
  EffectUniformTable& program = *chosen.uniforms;
  program.Resolve(effect_, *chosen.program);  // nothing to do unless it was compiled anew
  bindings.Program(program.GetGLID());
  // Off-screen the effect sees the render size, sent here alone; directly it
  // sees what the SDK sends (the viewport stored at initialisation or resize).
  const bool offscreen = where != MainPassCase::Direct;
  effect_.SendSdkUniforms(offscreen ? program.SdkLeavingResolution() : program.Sdk());
  BindInputs(draw, program);
  if (offscreen) program.Set(EffectUniform::Resolution, Float2{render.width * 1.0f, render.height * 1.0f});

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
// reads the input's unit (EffectInputs).
void MainGroup::BindInputs(FrameDraw& draw, EffectUniformTable& program) {
  const FrameValues& frame = draw.frame;
  const FrameTextures& textures = draw.textures;
  EffectInputs inputs(draw.bindings, program, textures[Texture::FrameInput].texture);
  program.Set(EffectUniform::MaxUV, frame.maxUV);
  program.Set(EffectUniform::FieldTexel, frame.fieldTexel);
  // Within range, as the physics and the debris take it; the only send (the
  // SDK's table leaves it out).
  program.Set(EffectUniform::Inertia, frame.inertia);
  inputs.Bind(kMaskFieldUnit, textures[Texture::MaskField].texture);
  program.Set(EffectUniform::BeatClock, frame.beatClock);
  if (config_.frameworkMotion) inputs.Bind(kMotionFieldUnit, textures[Texture::MotionField].texture);
  inputs.Bind(kPhysFieldUnit, textures[Texture::Physics].texture);
  if (config_.genericInertia) {
    if (frame.bigOutput) inputs.Bind(kInertiaFieldUnit, textures[Texture::Inertia].texture);
    program.Set(EffectUniform::FxInertiaPre, frame.bigOutput ? 1.0f : 0.0f);
  }
  if (config_.motionReveal && textures[Texture::Reveal].Exists())
    inputs.Bind(kRevealFieldUnit, textures[Texture::Reveal].texture);
  // The effect memory's pictures, each while its feature is on and its target exists.
  if (textures.echo.count > 0) {
    const EchoBinding& echo = textures.echo;
    for (int i = 0; i < kMaxEchoSlots; ++i) inputs.Bind(kEchoTexUnits[i], echo.textures[i]);
    program.Set(EffectUniform::EchoAge, {echo.ages[0], echo.ages[1], echo.ages[2], echo.ages[3]});
    program.Set(EffectUniform::EchoCount, static_cast<GLint>(echo.count));
  }
  if (const TextureHandle& state = textures[Texture::State]; state.Exists()) {
    inputs.Bind(kStateTexUnit, state.texture);
    program.Set(EffectUniform::StateTexel, state.Texel());
    program.Set(EffectUniform::StateDt, textures.stateDt);
  }
  if (const TextureHandle& pre = textures[Texture::Pre]; pre.Exists()) {
    inputs.Bind(kPreTexUnit, pre.texture);
    program.Set(EffectUniform::PreTexel, pre.Texel());
  }
  inputs.Finish();
}

}  // namespace kivfx
