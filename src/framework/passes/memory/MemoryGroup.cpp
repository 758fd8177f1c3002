/*
 * Runs the "hist", "pre" and "state" groups over EffectMemory. Prepare makes or keeps each target
 * whose pass the list runs, and turns the feature off for the frame when it cannot be made. Draw
 * then dispatches by group label: "hist" copies the input into due echo slots, "pre" draws the
 * effect's pre program once, and "state" runs the state program stateIterations times over the
 * ping-pong pair. With the "state" label it then publishes the echo, pre and state handles for the
 * main pass. The state stage reads the pre target, so it sees whatever the pre pass drew before
 * it.
 */
#include "framework/passes/memory/MemoryGroup.h"

namespace kivfx {

namespace {

Float2 TexelOf(const ffglex::FFGLFBO& target) {
  // Example: a 960 x 540 target gives (1/960, 1/540), the step to the next texel in UV units.
  return {1.0f / static_cast<float>(target.GetWidth()), 1.0f / static_cast<float>(target.GetHeight())};
}

// One draw of an effect stage into `target`: the SDK's default uniforms but
// `resolution` and one uniform per parameter first, then `setInputs` binds
// the textures and sets the framework's uniforms, `resolution` among them.
template <class SetInputs>
void DrawEffectStage(FrameBindings& bindings, const PipelineEffect& effect, EffectUniformTable& program,
                     const ffglex::FFGLScreenQuad& quad, const ffglex::FFGLFBO& target, GLuint input,
                     SetInputs setInputs) {
  bindings.Target(target.GetGLID(), {0, 0, target.GetWidth(), target.GetHeight()});
  bindings.Program(program.GetGLID());
  // The SDK's uniforms go first, leaving out `resolution`, so that the framework's values set in
  // `setInputs` are the ones the program keeps.
  effect.SendSdkUniforms(program.SdkLeavingResolution());
  EffectInputs inputs(bindings, program, input);
  setInputs(inputs);
  inputs.Finish();
  bindings.VertexArray(quad.GetVertexArray());
  // Six vertices as GL_TRIANGLES draw two triangles from the quad's vertex array.
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

// What the pre and state stages read of the frame, on the units of the table
// (the frame input, bound by EffectInputs): the newest mask field, the motion
// field (with the framework's motion), the physics picture; the beat clock
// without counting a new bar.
void BindFrameInputs(const EffectUniformTable& program, EffectInputs& inputs, const FrameDraw& draw,
                     bool frameworkMotion) {
  const FrameValues& frame = draw.frame;
  const FrameTextures& textures = draw.textures;
  program.Set(EffectUniform::MaxUV, frame.maxUV);
  inputs.Bind(kMaskFieldUnit, textures[Texture::MaskField].texture);
  program.Set(EffectUniform::FieldTexel, frame.fieldTexel);
  program.Set(EffectUniform::Inertia, frame.inertia);  // within range, as the main program gets it
  program.Set(EffectUniform::BeatClock, frame.beatClockBeforeBar);
  // The motion field is bound only with the framework's motion; otherwise that unit is left as it
  // is.
  if (frameworkMotion) inputs.Bind(kMotionFieldUnit, textures[Texture::MotionField].texture);
  inputs.Bind(kPhysFieldUnit, textures[Texture::Physics].texture);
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
  // The && chain stops at the first failure, and a feature that is off counts as success. Example:
  // with state off and a failing pre compile, the result is false and the echo copy is never
  // compiled.
  return (!config_.stateEnabled || effectProgram(state_, stateUniforms_, texts.state, "state")) &&
         (!config_.preEnabled || effectProgram(pre_, preUniforms_, texts.pre, "pre")) &&
         (config_.historyFrames <= 0 || echoCopy_.Compile());
}

void MemoryGroup::Release() {
  echoCopy_.Release();
  pre_.ReleaseProgram();
  state_.ReleaseProgram();
  // Fresh tables drop the located uniforms, so a later Compile resolves them against the new
  // programs.
  preUniforms_ = EffectUniformTable{};
  stateUniforms_ = EffectUniformTable{};
  memory_.Release();
}

void MemoryGroup::Prepare(FramePreparation& preparation) {
  const FrameValues& frame = preparation.frame;
  FeatureSwitches& switches = preparation.switches;
  // OffForFrame turns the feature off for this frame only, so the next frame tries to make its
  // targets again.
  if (frame.passes.Runs(Pass::EchoCapture) && !memory_.PrepareEcho(config_.historyFrames, frame.Size(SizeRule::Echo)))
    switches.OffForFrame(Feature::Echo);
  if (frame.passes.Runs(Pass::Pre)) {
    // The format follows the configured fixed size: a width above 0 selects 32-bit float texels.
    const PixelSize fixed{config_.preFixedSize.width, config_.preFixedSize.height};
    if (!memory_.EnsurePreTarget(frame.Size(SizeRule::Pre), PreFormat(fixed))) switches.OffForFrame(Feature::Pre);
  }
  if (frame.passes.Runs(Pass::State) && !memory_.BeginStateFrame(frame.Size(SizeRule::State), frame.hostTime))
    switches.OffForFrame(Feature::State);
}

void MemoryGroup::Draw(PassGroup label, FrameDraw& draw) {
  const PassList& passes = draw.frame.passes;
  if (label == PassGroup::Hist && passes.Runs(Pass::EchoCapture)) CaptureEcho(draw);
  if (label == PassGroup::Pre && passes.Runs(Pass::Pre)) PrePass(draw);
  if (label == PassGroup::State) {
    if (passes.Runs(Pass::State)) StatePasses(draw);
    // Publish runs with the "state" label whether or not the state pass runs, so the echo and pre
    // handles are also published when state is off.
    Publish(draw);
  }
}

void MemoryGroup::CaptureEcho(FrameDraw& draw) {
  const FrameValues& frame = draw.frame;
  const GLuint input = draw.textures[Texture::FrameInput].texture;
  // The report gets the number of slots drawn: 0 when nothing was due or the slots could not be
  // made, all slots on a refill.
  draw.report.echoCaptures = memory_.CaptureEcho(config_.historyFrames, frame.Size(SizeRule::Echo), frame.hostTime,
                                                 frame.echoInterval, [&](const ffglex::FFGLFBO& slot) {
                                                   DrawPass(draw.bindings, echoCopy_, quad_, PassTarget::Into(slot),
                                                            {{EchoCopyProgram::kInputTexture, input}},
                                                            {{EchoCopyProgram::kMaxUV, frame.maxUV}});
                                                 });
}

void MemoryGroup::PrePass(FrameDraw& draw) {
  // The target must exist here; Prepare switches the pre feature off for the frame when
  // EnsurePreTarget fails.
  const ffglex::FFGLFBO& target = *memory_.PreTarget();
  EffectUniformTable& program = preUniforms_;
  DrawEffectStage(draw.bindings, effect_, program, quad_, target, draw.textures[Texture::FrameInput].texture,
                  [&](EffectInputs& inputs) {
                    // The pre stage gets the render size as its `resolution`, not the size of the
                    // pre target.
                    program.Set(EffectUniform::Resolution, SizeOf(draw.frame.Size(SizeRule::Render)));
                    BindFrameInputs(program, inputs, draw, config_.frameworkMotion);
                    program.Set(EffectUniform::PreTexel, TexelOf(target));
                  });
}

void MemoryGroup::StatePasses(FrameDraw& draw) {
  const FrameValues& frame = draw.frame;
  PingPong& pair = memory_.StatePair();
  const ffglex::FFGLFBO* pre = config_.preEnabled ? memory_.PreTarget() : nullptr;
  EffectUniformTable& program = stateUniforms_;
  for (int i = 0; i < config_.stateIterations; ++i) {
    // Each draw goes into Next() while reading Newest(), then Flip makes the new picture the
    // newest. Example: with 3 iterations, the first reads the previous frame's state and the third
    // reads the second.
    DrawEffectStage(draw.bindings, effect_, program, quad_, pair.Next(), draw.textures[Texture::FrameInput].texture,
                    [&](EffectInputs& inputs) {
                      program.Set(EffectUniform::StateIter, static_cast<GLint>(i));
                      // The host viewport's size, not the state pair's.
                      program.Set(EffectUniform::Resolution,
                                  Float2{static_cast<float>(frame.host.width), static_cast<float>(frame.host.height)});
                      BindFrameInputs(program, inputs, draw, config_.frameworkMotion);
                      inputs.Bind(kStateTexUnit, pair.Newest().GetTexture());
                      program.Set(EffectUniform::StateTexel, TexelOf(pair.Newest()));
                      program.Set(EffectUniform::StateDt, memory_.StateDt());
                      // The pre target is bound only when the pre feature is on and its target
                      // exists this frame.
                      if (pre != nullptr) {
                        inputs.Bind(kPreTexUnit, pre->GetTexture());
                        program.Set(EffectUniform::PreTexel, TexelOf(*pre));
                      }
                    });
    pair.Flip();
    ++draw.report.stateDraws;
  }
}

void MemoryGroup::Publish(FrameDraw& draw) const {
  FrameTextures& textures = draw.textures;
  if (config_.historyFrames > 0) {
    if (const std::optional<EchoBinding> echo = memory_.EchoInputs(draw.frame.hostTime)) {
      textures.echo = *echo;
      // Slot entry 0 is the newest echo (EchoSlot with i = 0), so the published handle shows the
      // latest capture.
      textures.Publish(Texture::EchoSlots, {echo->textures[0], 0, memory_.EchoSlotSize()});
    }
  }
  if (config_.stateEnabled) {
    if (const ffglex::FFGLFBO* state = memory_.StateTarget()) {
      textures.Publish(Texture::State, {state->GetTexture(), 0, {state->GetWidth(), state->GetHeight()}});
      // The state step is exported with the state target, so the main pass sees the same dt as the
      // state stage.
      textures.stateDt = memory_.StateDt();
    }
  }
  if (config_.preEnabled) {
    if (const ffglex::FFGLFBO* pre = memory_.PreTarget())
      textures.Publish(Texture::Pre, {pre->GetTexture(), 0, {pre->GetWidth(), pre->GetHeight()}});
  }
}

}  // namespace kivfx
