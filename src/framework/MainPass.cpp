// Pass groups "main" and "blit": the effect's own program draws straight into
// the host's framebuffer, into the pooled scale target at the render size
// (then drawn up to the host viewport), or into the pooled effect target for
// the debris passes.
#include <optional>

#include "framework/FXBase.h"
#include "framework/passes/PassTexts.h"

using kivfx::FrameValues;
using kivfx::MainPassCase;

MainPassCase FXBase::ChooseMainTarget(const FrameValues& frame) {
  const float debris = kivfx::ParameterOr(frame.debris, kivfx::kDebrisMissing);
  if (frame.material != 0 && debris > kivfx::kOffEpsilon && PrepareDebris(frame.renderSize.width, frame.renderSize.height))
    return MainPassCase::Debris;
  if (kivfx::DrawsOffscreen(frame.renderScale)) {
    if (AcquireScaleTarget(frame.renderSize)) return MainPassCase::Scaled;
    pipeline_.scaleSize = {};  // drawn at full size instead
  }
  return MainPassCase::Direct;
}

bool FXBase::AcquireScaleTarget(kivfx::PixelSize renderSize) {
  ffglex::FFGLShader& copy = programs_.copy;
  if (!copy.IsReady() && !pipeline_.copyFailed) {
    if (copy.CompileProgram(kQuadVS, kCopyFS)) {
      copy.Label("copy");
    } else {
      pipeline_.copyFailed = true;  // no scaled drawing until the GL release
    }
  }
  if (!copy.IsReady()) return false;
  if (!kivfx::TargetPool::Shared().Acquire(pipeline_.scaleSlot, renderSize.width, renderSize.height)) return false;
  pipeline_.scaleSize = renderSize;
  return true;
}

// The main program, bound again (the passes before ended with no program):
// inputs and framework uniforms, the effect's hooks around one draw.
void FXBase::MainPass(const FrameValues& frame, MainPassCase where) {
  const ffglex::FFGLFBO* offscreen = where == MainPassCase::Scaled   ? pipeline_.scaleSlot.Target()
                                     : where == MainPassCase::Debris ? pipeline_.debrisSlot.Target()
                                                                     : nullptr;
  std::optional<ffglex::ScopedFBOBinding> target;
  std::optional<ffglex::ScopedViewport> viewport;
  if (offscreen != nullptr) {
    target.emplace(offscreen->GetGLID());
    viewport.emplace(0, 0, frame.renderSize.width, frame.renderSize.height);
    kivfx::ClearBoundFramebuffer();
  } else {
    kivfx::SetViewport(frame.host);
  }

  ffglex::ScopedShaderBinding program(shader.GetGLID());
  kivfx::ScopedPassInputs inputs(shader);
  BindMainPassInputs(frame, inputs);
  if (!inputs.Complete()) return;
  // Off-screen the effect sees the render size; directly it keeps what the
  // SDK sent (the viewport stored at initialisation or resize).
  if (offscreen != nullptr)
    shader.Set("resolution", static_cast<float>(frame.renderSize.width), static_cast<float>(frame.renderSize.height));

  const bool brand = config.brandEnabled;
  if (brand && Overrides(FXHook::BrandBeforeDraw)) BrandBeforeDraw(shader.GetGLID());
  if (Overrides(FXHook::BeforeMainDraw)) BeforeMainDraw();
  quad.Draw();
  if (Overrides(FXHook::AfterMainDraw)) AfterMainDraw();
  if (brand && Overrides(FXHook::BrandAfterDraw)) BrandAfterDraw();
}

// Units from the table in TextureUnits.h. A sampler whose feature is off is
// neither bound nor set.
void FXBase::BindMainPassInputs(const FrameValues& frame, kivfx::ScopedPassInputs& inputs) {
  const kivfx::FieldTargets& fields = pipeline_.fields;
  inputs.Bind(kivfx::kInputTextureUnit, frame.currentInput);
  shader.Set("maxUV", frame.maxUV.x, frame.maxUV.y);
  shader.Set("fieldTexel", frame.fieldTexel.x, frame.fieldTexel.y);
  inputs.Bind(kivfx::kMaskFieldUnit, fields.maskField.Newest().GetTexture());
  shader.Set("beatClock", beatCounter.Advance(barPhase));
  if (config.frameworkMotion) inputs.Bind(kivfx::kMotionFieldUnit, fields.motionField.Newest().GetTexture());
  inputs.Bind(kivfx::kPhysFieldUnit, fields.physics.NewestPhysics().GetTexture());
  if (config.genericInertia) {
    if (frame.bigOutput) inputs.Bind(kivfx::kInertiaFieldUnit, fields.inertia.GetTexture());
    shader.Set("fxInertiaPre", frame.bigOutput ? 1.0f : 0.0f);
  }
  const kivfx::PingPong& reveal = pipeline_.stab.reveal;
  if (config.motionReveal && reveal.Newest().Exists()) inputs.Bind(kivfx::kRevealFieldUnit, reveal.Newest().GetTexture());
  BindEffectMemory(inputs);
}

// In: the scale target. Out: the host's framebuffer inside the host viewport;
// the texture's linear filter does the up-scaling.
void FXBase::CopyPass(const FrameValues& frame) {
  kivfx::DrawPass(programs_.copy, quad, kivfx::PassOutput::IntoHost(frame.host),
                  {{"src", 0, pipeline_.scaleSlot.Target()->GetTexture()}}, {});
}
