#include "framework/passes/memory/MemoryGroup.h"

namespace kivfx {

namespace {

Float2 TexelOf(const ffglex::FFGLFBO& target) {
  return {1.0f / static_cast<float>(target.GetWidth()), 1.0f / static_cast<float>(target.GetHeight())};
}

// One draw of an effect stage into `target`: the SDK's default uniforms and
// one uniform per parameter first, then `setInputs` binds the textures and
// sets the framework's uniforms (after the defaults, so that its
// `resolution` wins).
template <class SetInputs>
void DrawEffectStage(FrameBindings& bindings, const PipelineEffect& effect, const EffectUniformTable& program,
                     const ffglex::FFGLScreenQuad& quad, const ffglex::FFGLFBO& target, GLuint input,
                     SetInputs setInputs) {
  bindings.Target(target.GetGLID(), {0, 0, target.GetWidth(), target.GetHeight()});
  bindings.Program(program.GetGLID());
  effect.SendSdkUniforms(program.Sdk());
  EffectInputs inputs(bindings, input);
  setInputs(inputs);
  inputs.Finish();
  bindings.VertexArray(quad.GetVertexArray());
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

// What the pre and state stages read of the frame, on the units of the table
// (the current input, bound by EffectInputs): the newest mask field, the motion field (with the
// framework's motion), the physics picture; the beat clock without counting a new bar.
void BindFrameInputs(const EffectUniformTable& program, EffectInputs& inputs, const FrameValues& frame,
                     const FieldTargets& fields, bool frameworkMotion) {
  program.Set(EffectUniform::MaxUV, frame.maxUV);
  inputs.Bind(kMaskFieldUnit, fields.maskField.Newest().GetTexture());
  program.Set(EffectUniform::FieldTexel, frame.fieldTexel);
  program.Set(EffectUniform::Inertia, frame.inertia);  // within range, as the main program gets it
  program.Set(EffectUniform::BeatClock, frame.beatClockBeforeBar);
  if (frameworkMotion) inputs.Bind(kMotionFieldUnit, fields.motionField.Newest().GetTexture());
  inputs.Bind(kPhysFieldUnit, fields.physics.NewestPhysics().GetTexture());
}

Float2 SizeOf(PixelSize size) { return {static_cast<float>(size.width), static_cast<float>(size.height)}; }

}  // namespace

bool MemoryGroup::Compile(const EffectProgramTexts& texts) {
  // Completed like the main program; labelled with the stem for GPU
  // debuggers; the uniforms located now.
  const auto effectProgram = [this, &texts](ffglex::FFGLShader& program, EffectUniformTable& uniforms,
                                            const std::string& fragment, const char* stem) {
    if (!program.CompileProgram(texts.vertex, fragment)) return false;
    program.Label(stem);
    uniforms.Resolve(effect_, program);
    return true;
  };
  return (!config_.stateEnabled || effectProgram(state_, stateUniforms_, texts.state, "state")) &&
         (!config_.preEnabled || effectProgram(pre_, preUniforms_, texts.pre, "pre")) &&
         (config_.historyFrames <= 0 || echoCopy_.Compile());
}

void MemoryGroup::Release() {
  echoCopy_.Release();
  pre_.ReleaseProgram();
  state_.ReleaseProgram();
  preUniforms_ = EffectUniformTable{};
  stateUniforms_ = EffectUniformTable{};
  memory_.Release();
}

MemoryTargetsReady MemoryGroup::Prepare(const FrameValues& frame) {
  MemoryTargetsReady ready;
  if (config_.historyFrames > 0)
    ready.echo = memory_.PrepareEcho(config_.historyFrames, EchoSize(frame.host.width, frame.host.height, config_.historyScale));
  if (config_.preEnabled) {
    const PixelSize fixed{config_.preFixedSize.width, config_.preFixedSize.height};
    ready.pre = memory_.EnsurePreTarget(PreSize(frame.renderSize, config_.preScale, config_.prePixelBudget, fixed),
                                        PreFormat(fixed));
  }
  if (config_.stateEnabled)
    ready.state = memory_.BeginStateFrame(StateSize(frame.host.width, frame.host.height, config_.stateScale),
                                          frame.hostTime);
  return ready;
}

void MemoryGroup::CaptureEcho(FrameBindings& bindings, const FrameValues& frame, FrameReport& report) {
  const PixelSize size = EchoSize(frame.host.width, frame.host.height, config_.historyScale);
  const float interval = frame.echoInterval;
  report.echoCaptures =
      memory_.CaptureEcho(config_.historyFrames, size, frame.hostTime, interval, [&](const ffglex::FFGLFBO& slot) {
        DrawPass(bindings, echoCopy_, quad_, PassTarget::Into(slot),
                 {{EchoCopyProgram::kInputTexture, frame.currentInput}}, {{EchoCopyProgram::kMaxUV, frame.maxUV}});
      });
}

void MemoryGroup::PrePass(FrameBindings& bindings, const FrameValues& frame, const FieldTargets& fields,
                          FrameReport& report) {
  const ffglex::FFGLFBO& target = *memory_.PreTarget();
  const EffectUniformTable& program = preUniforms_;
  DrawEffectStage(bindings, effect_, program, quad_, target, frame.currentInput, [&](EffectInputs& inputs) {
    program.Set(EffectUniform::Resolution, SizeOf(frame.renderSize));
    BindFrameInputs(program, inputs, frame, fields, config_.frameworkMotion);
    program.Set(EffectUniform::PreTexel, TexelOf(target));
  });
  report.prePass = true;
}

void MemoryGroup::StatePasses(FrameBindings& bindings, const FrameValues& frame, const FieldTargets& fields,
                              FrameReport& report) {
  PingPong& pair = memory_.StatePair();
  const ffglex::FFGLFBO* pre = config_.preEnabled ? memory_.PreTarget() : nullptr;
  const EffectUniformTable& program = stateUniforms_;
  for (int i = 0; i < config_.stateIterations; ++i) {
    DrawEffectStage(bindings, effect_, program, quad_, pair.Next(), frame.currentInput,
                    [&](EffectInputs& inputs) {
                      program.Set(EffectUniform::StateIter, static_cast<GLint>(i));
                      // The host viewport's size, not the state pair's.
                      program.Set(EffectUniform::Resolution,
                                  Float2{static_cast<float>(frame.host.width), static_cast<float>(frame.host.height)});
                      BindFrameInputs(program, inputs, frame, fields, config_.frameworkMotion);
                      inputs.Bind(kStateTexUnit, pair.Newest().GetTexture());
                      program.Set(EffectUniform::StateTexel, TexelOf(pair.Newest()));
                      program.Set(EffectUniform::StateDt, memory_.StateDt());
                      if (pre != nullptr) {
                        inputs.Bind(kPreTexUnit, pre->GetTexture());
                        program.Set(EffectUniform::PreTexel, TexelOf(*pre));
                      }
                    });
    pair.Flip();
    ++report.stateDraws;
  }
}

void MemoryGroup::BindMainInputs(const FrameValues& frame, const EffectUniformTable& program,
                                 EffectInputs& inputs) const {
  if (config_.historyFrames > 0) {
    if (const std::optional<EchoBinding> echo = memory_.EchoInputs(frame.hostTime)) {
      for (int i = 0; i < kMaxEchoSlots; ++i) inputs.Bind(kEchoTexUnits[i], echo->textures[i]);
      program.Set(EffectUniform::EchoAge, {echo->ages[0], echo->ages[1], echo->ages[2], echo->ages[3]});
      program.Set(EffectUniform::EchoCount, static_cast<GLint>(echo->count));
    }
  }
  if (config_.stateEnabled) {
    if (const ffglex::FFGLFBO* state = memory_.StateTarget()) {
      inputs.Bind(kStateTexUnit, state->GetTexture());
      program.Set(EffectUniform::StateTexel, TexelOf(*state));
      program.Set(EffectUniform::StateDt, memory_.StateDt());
    }
  }
  if (config_.preEnabled) {
    if (const ffglex::FFGLFBO* pre = memory_.PreTarget()) {
      inputs.Bind(kPreTexUnit, pre->GetTexture());
      program.Set(EffectUniform::PreTexel, TexelOf(*pre));
    }
  }
}

}  // namespace kivfx
