// The frame pipeline's GL hooks and the frame: Init has each group compile
// its programs, Render plans the frame's pass list, has every group make what
// the list needs and runs it group by group, Release frees every GL object.
// Render binds the main program that draws and sends it the SDK's uniforms
// itself; it leaves the picture in the host's framebuffer inside the host's
// viewport and its bindings as the host handed them over, put back once by
// the frame's bindings (the rest of the host's state is the FFGL layer's
// entry state's, taken before the frame starts).
#include "framework/pipeline/FramePipeline.h"

namespace kivfx {

FramePipeline::FramePipeline(PipelineEffect& effect)
    : effect_(effect), config_(effect.Config()), quad_(effect.Quad()), state_(effect) {}

bool FramePipeline::Init(const EffectProgramTexts& texts) {
  if (!CompileGroupPrograms(texts)) return false;
  CompileOnDemandPrograms(texts);
  return true;
}

// Group by group; the first failure ends it (the SDK's release then runs Clean).
bool FramePipeline::CompileGroupPrograms(const EffectProgramTexts& texts) {
  state_.main.ResolveMainProgram();
  return state_.stab.Compile() && state_.fields.Compile() && state_.memory.Compile(texts);
}

// Programs for what a parameter switches: made now, so that no frame
// compiles. A failure switches only that feature off until the GL release
// (the copy: scaled drawing; the reveal) or leaves the full main program
// drawing (a lean variant).
void FramePipeline::CompileOnDemandPrograms(const EffectProgramTexts& texts) {
  if (!state_.scaled.Compile()) state_.switches.OffUntilRelease(Feature::ScaledOutput);
  if (config_.motionReveal && !state_.stab.CompileReveal()) state_.switches.OffUntilRelease(Feature::Reveal);
  state_.main.CompileLeanVariants(texts);
}

// Plan, prepare, draw: the frame's values and pass list once, then every
// target the list draws into, then the passes, which only draw.
bool FramePipeline::Render(const FFGLTextureStruct& input, const SdkFrame& sdk) {
  state_.switches.NewFrame();
  const Viewport host = CurrentViewport();
  FrameValues frame = PlanFrame(input, host, sdk);
  // Asked once, not taken from the frame record: a host may hand over a name
  // that is no framebuffer, and binding it back would leave a GL error; and
  // it may read from another framebuffer (or none) than it draws into.
  frame.hostFramebuffers = ffglex::CurrentFramebufferBindings();
  FrameTextures textures;
  if (!PrepareTargets(frame, textures)) return false;

  PerfFrameBegin();
  state_.frameStep = frame.clocksAfter.frameStep;
  state_.beatCounter = frame.clocksAfter.beatCounter;
  state_.lastFrame = {frame.passes, state_.switches.Off()};
  // Every pass binds through this record; the host's bindings come back
  // once, when the frame ends.
  FrameBindings bindings(frame.Host(), sdk.samplers);
  DrawGroups(frame, bindings, textures);

  bindings.Restore();
  PassTimerFrameEnd();
  PerfFrameEnd(host.width, host.height, frame.renderScale);
  return true;
}

// In the order of PipelineState::PrepareOrder, so that targets are made (and
// pool slots taken) in the order they always were. Making a target may
// delete and reuse GL names and bind what it likes: done before the frame's
// bindings exist, no pass finds a binding record made stale.
bool FramePipeline::PrepareTargets(FrameValues& frame, FrameTextures& textures) {
  textures.Publish(Texture::HostInput, {frame.hostInput, 0, frame.Size(SizeRule::Input)});
  textures.Publish(Texture::FrameInput, textures[Texture::HostInput]);
  FramePreparation preparation{frame, state_.switches, textures};
  for (FrameGroup* group : state_.PrepareOrder()) {
    const uint32_t off = state_.switches.Off();
    group->Prepare(preparation);
    if (preparation.failed) return false;
    // A feature switched off: the groups still to prepare see the list without it.
    if (state_.switches.Off() != off) frame.passes = PlanPasses(frame);
  }
  return true;
}

void FramePipeline::DrawGroups(const FrameValues& frame, FrameBindings& bindings, FrameTextures& textures) {
  FrameDraw draw{frame, quad_, bindings, textures, state_.lastFrame};
  for (int i = 0; i < kPassGroupCount; ++i) {
    const PassGroup label = static_cast<PassGroup>(i);
    PassTimerBegin(label);
    state_.Owner(label).Draw(label, draw);
    if (label == PassGroup::Fields) BeforeEffectPasses(bindings);
  }
}

void FramePipeline::BeforeEffectPasses(FrameBindings& bindings) {
  if (!effect_.Overrides(FXHook::BeforeEffectPasses)) return;
  // The hook finds the host's bindings, as after every pass before.
  bindings.Restore();
  effect_.BeforeEffectPasses();
  bindings.Forget();
}

PassList FramePipeline::PlanPasses(const FrameValues& frame) const {
  const FeatureSwitches& off = state_.switches;
  PassConditions c;
  c.stabilisation = StabGroup::Runs(frame) && !off.IsOff(Feature::Stabilisation);
  c.reveal = frame.revealDue && !off.IsOff(Feature::Reveal);
  c.motion = config_.frameworkMotion;
  c.inertiaLowPass = frame.inertiaLowPass;
  c.motionReveal = config_.motionReveal;
  c.echo = config_.historyFrames > 0 && !off.IsOff(Feature::Echo);
  c.pre = config_.preEnabled && !off.IsOff(Feature::Pre);
  c.state = config_.stateEnabled && !off.IsOff(Feature::State);
  const bool debris = frame.material != kMaterialNone && frame.debrisAmount > kOffEpsilon;
  if (debris && !off.IsOff(Feature::Debris)) {
    c.main = MainPassCase::Debris;
  } else if (DrawsOffscreen(frame.renderScale) && !off.IsOff(Feature::ScaledOutput)) {
    c.main = MainPassCase::Scaled;
  }
  return PassList::Plan(c);
}

FrameValues FramePipeline::PlanFrame(const FFGLTextureStruct& input, const Viewport& host, const SdkFrame& sdk) const {
  const auto param = [this](FrameworkParam which) { return effect_.ParamValue(which); };
  FrameValues frame;
  // The clocks once: the smoothing passes keep the previous step, physics
  // and debris take this frame's; pre and state read the beat clock before a
  // bar that wraps now is counted, main after.
  FrameClocks clocks{state_.frameStep, state_.beatCounter};
  // The field follows the viewport the SDK stored, not this frame's. New
  // field targets hold no history: the first step is 1/60 s.
  const PixelSize fieldSize = FieldSize(sdk.storedViewport.width, sdk.storedViewport.height);
  if (!state_.fields.Ready(fieldSize)) clocks.frameStep.Reset();
  frame.previousStep = clocks.frameStep.step;
  clocks.frameStep.Update(sdk.hostTime);
  frame.step = clocks.frameStep.step;
  frame.beatClockBeforeBar = clocks.beatCounter.Peek(sdk.barPhase);
  frame.beatClock = clocks.beatCounter.Advance(sdk.barPhase);
  frame.clocksAfter = clocks;
  const float step = frame.previousStep;
  frame.hostInput = input.Handle;
  frame.maxUV = MaxUV(input.Width, input.Height, input.HardwareWidth, input.HardwareHeight);
  frame.fieldTexel = FieldTexel(fieldSize.height);
  frame.hostTime = sdk.hostTime;
  frame.barPhase = sdk.barPhase;

  frame.scope = param(FrameworkParam::Scope);
  frame.maskMode = MaskMode(param(FrameworkParam::MaskSource), frame.scope);
  frame.lumaKey = ParameterOr(param(FrameworkParam::LumaKey), kLumaKeyMissing);

  frame.host = host;
  frame.renderScale = RenderScale(param(FrameworkParam::RenderScale), host.width, host.height);
  const PixelSize renderSize = RenderSize(host.width, host.height, frame.renderScale);
  frame.bigOutput = BigOutput(config_.genericInertia, renderSize);

  frame.edgeSmooth = param(FrameworkParam::EdgeSmooth);
  frame.retention = SmoothingRetention(frame.edgeSmooth, step);
  frame.revealDue =
      config_.motionReveal && RevealDue(true, param(FrameworkParam::MotionMode), param(FrameworkParam::Motion));

  frame.inertia = InertiaAmount(param(FrameworkParam::Inertia));
  frame.inertiaLowPass = frame.bigOutput && frame.inertia > 0.0f;
  frame.mainVariant = ChooseMainVariant(config_.make3D, config_.motionReveal, param(FrameworkParam::Studio3D),
                                        param(FrameworkParam::MotionMode), param(FrameworkParam::Motion),
                                        param(FrameworkParam::Volume3D), frame.bigOutput);

  const std::optional<float> motionSens = param(FrameworkParam::MotionSens);
  const std::optional<float> motionDecay = param(FrameworkParam::MotionDecay);
  frame.motionSens = MotionSens(motionSens);
  frame.motionFieldDecay = MotionFieldDecay(motionDecay, step);
  frame.revealThreshold = RevealThreshold(motionSens);
  frame.revealDecay = RevealDecay(motionDecay, step);

  // Hosts may send any float: every consumer reads these values, made
  // finite and kept within range once, here.
  frame.debrisAmount = UnitAmount(param(FrameworkParam::Debris), kDebrisMissing);
  frame.material = MaterialIndex(param(FrameworkParam::Material));
  frame.collide = UnitAmount(param(FrameworkParam::Collide), kCollideMissing);
  frame.ground = UnitAmount(param(FrameworkParam::Ground), kGroundMissing);
  frame.echoInterval = EchoInterval(param(FrameworkParam::Delay), config_.historyInterval);
  frame.sizes = PlanSizes(input, host, fieldSize, frame.renderScale, renderSize);
  frame.passes = PlanPasses(frame);
  return frame;
}

FrameSizes FramePipeline::PlanSizes(const FFGLTextureStruct& input, const Viewport& host, PixelSize field,
                                    float renderScale, PixelSize render) const {
  FrameSizes sizes;
  sizes[SizeRule::Input] = {static_cast<int>(input.HardwareWidth), static_cast<int>(input.HardwareHeight)};
  sizes[SizeRule::StabilisedInput] =
      StabilisedInputSize(input.HardwareWidth, input.HardwareHeight, renderScale, render);
  sizes[SizeRule::Field] = field;
  sizes[SizeRule::Render] = render;
  sizes[SizeRule::Host] = {host.width, host.height};
  // The effect memory's sizes only for the parts the effect has (0 x 0 else).
  if (config_.historyFrames > 0) sizes[SizeRule::Echo] = EchoSize(host.width, host.height, config_.historyScale);
  if (config_.preEnabled) {
    const PixelSize fixedPre{config_.preFixedSize.width, config_.preFixedSize.height};
    sizes[SizeRule::Pre] = PreSize(render, config_.preScale, config_.prePixelBudget, fixedPre);
  }
  if (config_.stateEnabled) sizes[SizeRule::State] = StateSize(host.width, host.height, config_.stateScale);
  sizes[SizeRule::DebrisPieces] = {kDebrisPieces, 1};
  sizes[SizeRule::DebrisAtlas] = {kDebrisAtlasWidth, kDebrisAtlasHeight};
  sizes[SizeRule::DebrisTiles] = DebrisCullGrid(sizes[SizeRule::Host]);
  return sizes;
}

// Each group frees its programs and targets and resets its sizes and
// activity, and every feature may try again; the frame step, the bar counter,
// the ping-pong indices and the warm-up counters are left, since re-creating
// the targets resets what matters.
void FramePipeline::Release() {
  for (FrameGroup* group : state_.PrepareOrder()) group->Release();
  state_.switches.Reset();
  ReleasePerfQueries();
}

}  // namespace kivfx
