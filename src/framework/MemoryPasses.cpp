// Pass groups "hist", "pre" and "state": the effect memory that an effect may
// switch on. kivfx::EffectMemory keeps the targets and decides what is due;
// the functions here draw and bind. The pre and state stages are the effect's
// own programs, so they get the SDK's uniforms like the main program does.
#include "framework/FramePipeline.h"
#include "framework/passes/PassTexts.h"

namespace kivfx {

namespace {

Float2 TexelOf(const ffglex::FFGLFBO& target) {
  return {1.0f / static_cast<float>(target.GetWidth()), 1.0f / static_cast<float>(target.GetHeight())};
}

// One draw of an effect stage into `target`: the SDK's default uniforms and
// one uniform per parameter first, then `setInputs` binds the textures and
// sets the framework's uniforms (after the defaults, so that its
// `resolution` wins). Every binding is undone in reverse order.
template <class SetInputs>
void DrawEffectStage(const PipelineEffect& effect, ffglex::FFGLShader& program, const ffglex::FFGLScreenQuad& quad,
                     const ffglex::FFGLFBO& target, const HostBindings& host, SetInputs setInputs) {
  ffglex::ScopedFBOBinding output(target.GetGLID(), host.framebuffers);
  ffglex::ScopedViewport viewport(Viewport{0, 0, target.GetWidth(), target.GetHeight()}, host.viewport);
  ffglex::ScopedShaderBinding bound(program.GetGLID());
  ScopedPassInputs inputs(program);
  effect.SendSdkUniforms(program);
  setInputs(inputs);
  quad.Draw();
}

// What the pre and state stages read of the frame, on the units of the table:
// the current input, the newest mask field, the motion field (with the
// framework's motion), the physics picture; beatClock without counting a new bar.
void BindFrameInputs(ffglex::FFGLShader& program, ScopedPassInputs& inputs, const FrameValues& frame,
                     const FieldTargets& fields, bool frameworkMotion, float beatClock) {
  inputs.Bind(kInputTextureUnit, frame.currentInput);
  program.Set("maxUV", frame.maxUV.x, frame.maxUV.y);
  inputs.Bind(kMaskFieldUnit, fields.maskField.Newest().GetTexture());
  program.Set("fieldTexel", frame.fieldTexel.x, frame.fieldTexel.y);
  program.Set("Inertia", frame.inertia);  // within range, as the main program gets it
  program.Set("beatClock", beatClock);
  if (frameworkMotion) inputs.Bind(kMotionFieldUnit, fields.motionField.Newest().GetTexture());
  inputs.Bind(kPhysFieldUnit, fields.physics.NewestPhysics().GetTexture());
}

}  // namespace

// In: the current input. Out: the echo slots due now (all of them on a
// refill), each the visible input resampled to the slot size.
void FramePipeline::CaptureEcho(const FrameValues& frame) {
  const PixelSize size = EchoSize(frame.host.width, frame.host.height, config_.historyScale);
  const float interval = frame.echoInterval;
  state_.lastFrame.echoCaptures = state_.memory.CaptureEcho(
      config_.historyFrames, size, frame.hostTime, interval, [&](const ffglex::FFGLFBO& slot) {
        kivfx::DrawPass(programs_.echoCopy, quad_, kivfx::PassOutput::Into(slot, frame.Host()),
                        {{"inputTexture", 0, frame.currentInput}}, {{"maxUV", frame.maxUV}});
      });
  SetViewport(frame.host);
}

// In: the frame's inputs. Out: the pre target, once per frame, at a size
// bounded by the render height and the pre budget.
void FramePipeline::PrePass(const FrameValues& frame) {
  EffectMemory& memory = state_.memory;
  const PixelSize fixed{config_.preFixedSize.width, config_.preFixedSize.height};
  const PixelSize size = PreSize(frame.renderSize, config_.preScale, config_.prePixelBudget, fixed);
  if (!memory.EnsurePreTarget(size, PreFormat(fixed))) return;
  const ffglex::FFGLFBO& target = *memory.PreTarget();
  ffglex::FFGLShader& program = programs_.pre;
  DrawEffectStage(effect_, program, quad_, target, frame.Host(), [&](ScopedPassInputs& inputs) {
    program.Set("resolution", static_cast<float>(frame.renderSize.width), static_cast<float>(frame.renderSize.height));
    BindFrameInputs(program, inputs, frame, state_.fields.Targets(), config_.frameworkMotion,
                    state_.beatCounter.Peek(frame.barPhase));
    const Float2 texel = TexelOf(target);
    program.Set("preTexel", texel.x, texel.y);
  });
  state_.lastFrame.prePass = true;
  SetViewport(frame.host);
}

// In: the frame's inputs, the newest state, the pre target. Out: the state
// pair, stateIterations times; each draw reads the one before, the first the
// previous frame's.
void FramePipeline::StatePasses(const FrameValues& frame) {
  EffectMemory& memory = state_.memory;
  const PixelSize size = StateSize(frame.host.width, frame.host.height, config_.stateScale);
  if (!memory.BeginStateFrame(size, frame.hostTime)) return;
  PingPong& pair = memory.StatePair();
  const ffglex::FFGLFBO* pre = config_.preEnabled ? memory.PreTarget() : nullptr;
  ffglex::FFGLShader& program = programs_.state;
  for (int i = 0; i < config_.stateIterations; ++i) {
    DrawEffectStage(effect_, program, quad_, pair.Next(), frame.Host(), [&](ScopedPassInputs& inputs) {
      program.Set("stateIter", static_cast<GLint>(i));
      // The host viewport's size, not the state pair's.
      program.Set("resolution", static_cast<float>(frame.host.width), static_cast<float>(frame.host.height));
      BindFrameInputs(program, inputs, frame, state_.fields.Targets(), config_.frameworkMotion,
                      state_.beatCounter.Peek(frame.barPhase));
      inputs.Bind(kStateTexUnit, pair.Newest().GetTexture());
      const Float2 texel = TexelOf(pair.Newest());
      program.Set("stateTexel", texel.x, texel.y);
      program.Set("stateDt", memory.StateDt());
      if (pre != nullptr) {
        inputs.Bind(kPreTexUnit, pre->GetTexture());
        const Float2 preTexel = TexelOf(*pre);
        program.Set("preTexel", preTexel.x, preTexel.y);
      }
    });
    pair.Flip();
    ++state_.lastFrame.stateDraws;
  }
  SetViewport(frame.host);
}

// Main pass: preTex, stateTex and echoTex0..3 on their units of the table (newest
// first), each only while its feature is on and its targets exist.
void FramePipeline::BindEffectMemory(const FrameValues& frame, ffglex::FFGLShader& program, ScopedPassInputs& inputs) {
  const EffectMemory& memory = state_.memory;
  if (config_.historyFrames > 0) {
    if (const std::optional<EchoBinding> echo = memory.EchoInputs(frame.hostTime)) {
      for (int i = 0; i < kMaxEchoSlots; ++i) inputs.Bind(kEchoTexUnits[i], echo->textures[i]);
      program.Set("echoAge", echo->ages[0], echo->ages[1], echo->ages[2], echo->ages[3]);
      program.Set("echoCount", static_cast<GLint>(echo->count));
    }
  }
  if (config_.stateEnabled) {
    if (const ffglex::FFGLFBO* state = memory.StateTarget()) {
      inputs.Bind(kStateTexUnit, state->GetTexture());
      const Float2 texel = TexelOf(*state);
      program.Set("stateTexel", texel.x, texel.y);
      program.Set("stateDt", memory.StateDt());
    }
  }
  if (config_.preEnabled) {
    if (const ffglex::FFGLFBO* pre = memory.PreTarget()) {
      inputs.Bind(kPreTexUnit, pre->GetTexture());
      const Float2 texel = TexelOf(*pre);
      program.Set("preTexel", texel.x, texel.y);
    }
  }
}

}  // namespace kivfx
