// Pass groups "main" and "blit": the effect's own program draws straight into
// the host's framebuffer, into the pooled scale target at the render size
// (then drawn up to the host viewport), or into the pooled effect target for
// the debris passes.
#include <optional>

#include "framework/FramePipeline.h"
#include "framework/passes/PassTexts.h"

namespace kivfx {

MainPassCase FramePipeline::ChooseMainTarget(const FrameValues& frame) {
  const float debris = kivfx::ParameterOr(frame.debris, kivfx::kDebrisMissing);
  if (frame.material != 0 && debris > kivfx::kOffEpsilon &&
      PrepareDebris(frame.renderSize, {frame.host.width, frame.host.height}))
    return MainPassCase::Debris;
  if (kivfx::DrawsOffscreen(frame.renderScale)) {
    if (AcquireScaleTarget(frame.renderSize)) return MainPassCase::Scaled;
    state_.scaleSize = {};  // drawn at full size instead
  }
  return MainPassCase::Direct;
}

bool FramePipeline::AcquireScaleTarget(kivfx::PixelSize renderSize) {
  ffglex::FFGLShader& copy = programs_.copy;
  if (!copy.IsReady() && !state_.copyFailed) {
    if (copy.CompileProgram(kQuadVS, kCopyFS)) {
      copy.Label("copy");
    } else {
      state_.copyFailed = true;  // no scaled drawing until the GL release
    }
  }
  if (!copy.IsReady()) return false;
  if (!kivfx::TargetPool::Shared().Acquire(state_.scaleSlot, renderSize.width, renderSize.height)) return false;
  state_.scaleSize = renderSize;
  return true;
}

// The full main program, or the lean variant that draws the same picture for
// these parameters with less work per pixel.
ffglex::FFGLShader& FramePipeline::ChooseMainProgram(const FrameValues& frame) {
  const kivfx::MainVariant variant = frame.mainVariant;
  ffglex::FFGLShader* lean = variant == kivfx::MainVariant::LeanTaps    ? &programs_.leanTaps
                             : variant == kivfx::MainVariant::LeanField ? &programs_.leanField
                                                                        : nullptr;
  // Without the generic inertia both lean cases are the same text.
  if (lean == &programs_.leanField && !config_.genericInertia) lean = &programs_.leanTaps;
  if (lean == nullptr || !lean->IsReady()) return effect_.MainProgram();
  state_.lastFrame.mainProgram =
      lean == &programs_.leanField ? kivfx::MainVariant::LeanField : kivfx::MainVariant::LeanTaps;
  return *lean;
}

// The main program, bound again (the passes before ended with no program):
// inputs and framework uniforms, the effect's hooks around one draw. A lean
// variant gets the SDK's uniforms here, as the full program got them.
void FramePipeline::MainPass(const FrameValues& frame, MainPassCase where) {
  const ffglex::FFGLFBO* offscreen = where == MainPassCase::Scaled   ? state_.scaleSlot.Target()
                                     : where == MainPassCase::Debris ? state_.debris.EffectTarget()
                                                                     : nullptr;
  std::optional<ffglex::ScopedFBOBinding> target;
  std::optional<ffglex::ScopedViewport> viewport;
  if (offscreen != nullptr) {
    target.emplace(offscreen->GetGLID(), frame.hostFramebuffers);
    viewport.emplace(kivfx::Viewport{0, 0, frame.renderSize.width, frame.renderSize.height}, frame.host);
    kivfx::ClearBoundFramebuffer();
  } else {
    kivfx::SetViewport(frame.host);
  }

  ffglex::FFGLShader& program = ChooseMainProgram(frame);
  ffglex::ScopedShaderBinding bound(program.GetGLID());
  if (&program != &effect_.MainProgram()) effect_.SendSdkUniforms(program);
  kivfx::ScopedPassInputs inputs(program);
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
                                       kivfx::ScopedPassInputs& inputs) {
  const kivfx::FieldTargets& fields = state_.fields;
  inputs.Bind(kivfx::kInputTextureUnit, frame.currentInput);
  program.Set("maxUV", frame.maxUV.x, frame.maxUV.y);
  program.Set("fieldTexel", frame.fieldTexel.x, frame.fieldTexel.y);
  // The SDK sent the host's value; the picture and the debris use one within range.
  program.Set("Inertia", frame.inertia);
  inputs.Bind(kivfx::kMaskFieldUnit, fields.maskField.Newest().GetTexture());
  program.Set("beatClock", state_.beatCounter.Advance(frame.barPhase));
  if (config_.frameworkMotion) inputs.Bind(kivfx::kMotionFieldUnit, fields.motionField.Newest().GetTexture());
  inputs.Bind(kivfx::kPhysFieldUnit, fields.physics.NewestPhysics().GetTexture());
  if (config_.genericInertia) {
    if (frame.bigOutput) inputs.Bind(kivfx::kInertiaFieldUnit, fields.inertia.GetTexture());
    program.Set("fxInertiaPre", frame.bigOutput ? 1.0f : 0.0f);
  }
  const kivfx::PingPong& reveal = state_.stab.reveal;
  if (config_.motionReveal && reveal.Newest().Exists())
    inputs.Bind(kivfx::kRevealFieldUnit, reveal.Newest().GetTexture());
  BindEffectMemory(frame, program, inputs);
}

// In: the scale target. Out: the host's framebuffer inside the host viewport;
// the texture's linear filter does the up-scaling.
void FramePipeline::CopyPass(const FrameValues& frame) {
  kivfx::DrawPass(programs_.copy, quad_, kivfx::PassOutput::IntoHost(frame.Host()),
                  {{"src", 0, state_.scaleSlot.Target()->GetTexture()}}, {});
}

}  // namespace kivfx
