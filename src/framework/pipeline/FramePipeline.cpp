// The frame pipeline's GL hooks and the frame: Init has each group compile
// its programs, Render runs the eight pass groups in their fixed order,
// Release frees every GL object. Render binds the main program that draws
// and sends it the SDK's uniforms itself; it leaves the picture in the host's
// framebuffer inside the host's viewport and its bindings as the host handed
// them over, put back once by the frame's bindings (the rest of the host's
// state is the FFGL layer's entry state's, taken before the frame starts).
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
  return state_.stab.Compile() && state_.fields.Compile(config_.frameworkMotion, config_.genericInertia) &&
         state_.memory.Compile(texts);
}

// Programs for what a parameter switches: made now, so that no frame
// compiles. A failure switches only that feature off until the GL release
// (the copy: scaled drawing; the reveal) or leaves the full main program
// drawing (a lean variant).
void FramePipeline::CompileOnDemandPrograms(const EffectProgramTexts& texts) {
  state_.scaled.PrepareCopyProgram();
  if (config_.motionReveal) state_.stab.PrepareRevealProgram();
  state_.main.CompileLeanVariants(texts);
}

// Plan, prepare, draw: the frame's values once, then every target it draws
// into, then the passes, which only draw.
bool FramePipeline::Render(const FFGLTextureStruct& input, const SdkFrame& sdk) {
  if (!PrepareFields(sdk)) return false;

  const Viewport host = CurrentViewport();
  PerfFrameBegin();
  FrameValues frame = PlanFrame(input, host, sdk);
  state_.frameStep = frame.clocksAfter.frameStep;
  state_.beatCounter = frame.clocksAfter.beatCounter;
  // Asked once, not taken from the frame record: a host may hand over a name
  // that is no framebuffer, and binding it back would leave a GL error; and
  // it may read from another framebuffer (or none) than it draws into.
  frame.hostFramebuffers = ffglex::CurrentFramebufferBindings();
  state_.lastFrame = {};
  const FrameTargets targets = PrepareTargets(frame);
  // Every pass binds through this record; the host's bindings come back
  // once, when the frame ends.
  FrameBindings bindings(frame.Host(), sdk.samplers);

  PassTimerBegin(PassGroup::Stab);
  if (targets.stab) RunStabGroup(bindings, frame);
  PassTimerBegin(PassGroup::Fields);
  RunFieldsGroup(bindings, frame);
  RunMemoryGroup(bindings, frame, targets.memory);
  PassTimerBegin(PassGroup::Main);
  RunMainGroup(bindings, frame, targets.main);
  PassTimerBegin(PassGroup::Blit);
  if (targets.main == MainPassCase::Scaled) state_.scaled.Render(bindings, quad_);
  PassTimerBegin(PassGroup::Debris);
  if (targets.main == MainPassCase::Debris) RenderDebris(bindings, frame);

  bindings.Restore();
  PassTimerFrameEnd();
  PerfFrameEnd(host.width, host.height, frame.renderScale);
  return true;
}

// In the groups' order, so that targets are made (and pool slots taken) in
// the order they always were. Making a target may delete and reuse GL names
// and bind what it likes: done before the frame's bindings exist, no pass
// finds a binding record made stale.
FramePipeline::FrameTargets FramePipeline::PrepareTargets(const FrameValues& frame) {
  FrameTargets targets;
  targets.stab = state_.stab.Prepare(frame.stab);
  targets.memory = state_.memory.Prepare(frame);
  targets.main = ChooseMainTarget(frame);
  return targets;
}

FrameValues FramePipeline::PlanFrame(const FFGLTextureStruct& input, const Viewport& host, const SdkFrame& sdk) const {
  const auto param = [this](FrameworkParam which) { return effect_.ParamValue(which); };
  FrameValues frame;
  // The clocks once: the smoothing passes keep the previous step, physics
  // and debris take this frame's; pre and state read the beat clock before a
  // bar that wraps now is counted, main after.
  FrameClocks clocks{state_.frameStep, state_.beatCounter};
  frame.previousStep = clocks.frameStep.step;
  clocks.frameStep.Update(sdk.hostTime);
  frame.step = clocks.frameStep.step;
  frame.beatClockBeforeBar = clocks.beatCounter.Peek(sdk.barPhase);
  frame.beatClock = clocks.beatCounter.Advance(sdk.barPhase);
  frame.clocksAfter = clocks;
  const float step = frame.previousStep;
  frame.currentInput = input.Handle;
  frame.maxUV = MaxUV(input.Width, input.Height, input.HardwareWidth, input.HardwareHeight);
  frame.fieldSize = FieldSize(sdk.storedViewport.width, sdk.storedViewport.height);
  frame.fieldTexel = FieldTexel(frame.fieldSize.height);
  frame.hostTime = sdk.hostTime;
  frame.barPhase = sdk.barPhase;

  frame.scope = param(FrameworkParam::Scope);
  frame.maskMode = MaskMode(param(FrameworkParam::MaskSource), frame.scope);
  frame.lumaKey = ParameterOr(param(FrameworkParam::LumaKey), kLumaKeyMissing);

  frame.host = host;
  frame.renderScale = RenderScale(param(FrameworkParam::RenderScale), host.width, host.height);
  frame.renderSize = RenderSize(host.width, host.height, frame.renderScale);
  frame.bigOutput = BigOutput(config_.genericInertia, frame.renderSize);
  frame.stabilisedInputSize =
      StabilisedInputSize(input.HardwareWidth, input.HardwareHeight, frame.renderScale, frame.renderSize);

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
  PlanGroups(frame);
  return frame;
}

// Each group's struct from the frame's values, once per frame.
void FramePipeline::PlanGroups(FrameValues& frame) const {
  StabFrame& stab = frame.stab;
  stab.input = frame.currentInput;
  stab.size = frame.stabilisedInputSize;
  stab.scope = frame.scope;
  stab.edgeSmooth = frame.edgeSmooth;
  stab.retention = frame.retention;
  stab.revealDue = frame.revealDue;
  stab.revealThreshold = frame.revealThreshold;
  stab.revealDecay = frame.revealDecay;

  FieldFrame& fields = frame.fields;
  fields.input = frame.currentInput;
  fields.maxUV = frame.maxUV;
  fields.fieldTexel = frame.fieldTexel;
  fields.maskMode = frame.maskMode;
  fields.lumaKey = frame.lumaKey;
  fields.edgeSmooth = frame.edgeSmooth;
  fields.retention = frame.retention;
  fields.motion = config_.frameworkMotion;
  fields.motionSens = frame.motionSens;
  fields.motionFieldDecay = frame.motionFieldDecay;
  fields.inertia = frame.inertia;
  fields.inertiaLowPass = frame.inertiaLowPass;
  fields.hostSize = {frame.host.width, frame.host.height};
  fields.step = frame.step;

  DebrisFrame& debris = frame.debris;
  debris.dt = frame.step;
  debris.amount = frame.debrisAmount;
  debris.materialOption = frame.material;
  debris.autoMaterial = config_.autoMaterial;
  debris.collide = frame.collide;
  debris.ground = frame.ground;
  debris.inertia = frame.inertia;
  debris.host = frame.host;
}

MainPassCase FramePipeline::ChooseMainTarget(const FrameValues& frame) {
  if (frame.material != kMaterialNone && frame.debrisAmount > kOffEpsilon &&
      state_.debris.Prepare(frame.renderSize, {frame.host.width, frame.host.height}))
    return MainPassCase::Debris;
  if (DrawsOffscreen(frame.renderScale) && state_.scaled.Prepare(frame.renderSize)) return MainPassCase::Scaled;
  return MainPassCase::Direct;
}

void FramePipeline::RunMainGroup(FrameBindings& bindings, const FrameValues& frame, MainPassCase where) {
  const ffglex::FFGLFBO* offscreen = where == MainPassCase::Scaled   ? state_.scaled.Target()
                                     : where == MainPassCase::Debris ? state_.debris.EffectTarget()
                                                                     : nullptr;
  const MainInputs sources{state_.fields.Targets(), state_.stab.Targets().reveal, state_.memory};
  state_.main.Render(bindings, frame, offscreen, sources, state_.lastFrame);
  state_.lastFrame.mainCase = where;
}

bool FramePipeline::PrepareFields(const SdkFrame& sdk) {
  // The field follows the viewport the SDK stored, not this frame's.
  const PixelSize size = FieldSize(sdk.storedViewport.width, sdk.storedViewport.height);
  const FieldTargetsState fields = state_.fields.Prepare(size, config_.frameworkMotion, config_.genericInertia);
  // New field targets hold no history: the first step is 1/60 s.
  if (fields == FieldTargetsState::Created) state_.frameStep.Reset();
  return fields != FieldTargetsState::Failed;
}

void FramePipeline::RunStabGroup(FrameBindings& bindings, FrameValues& frame) {
  frame.currentInput = frame.fields.input = state_.stab.Render(bindings, quad_, frame.stab, state_.lastFrame);
}

void FramePipeline::RunMemoryGroup(FrameBindings& bindings, const FrameValues& frame,
                                   const MemoryTargetsReady& ready) {
  PassTimerBegin(PassGroup::Hist);
  if (ready.echo) state_.memory.CaptureEcho(bindings, frame, state_.lastFrame);
  PassTimerBegin(PassGroup::Pre);
  if (ready.pre) state_.memory.PrePass(bindings, frame, state_.fields.Targets(), state_.lastFrame);
  PassTimerBegin(PassGroup::State);
  if (ready.state) state_.memory.StatePasses(bindings, frame, state_.fields.Targets(), state_.lastFrame);
}

void FramePipeline::RunFieldsGroup(FrameBindings& bindings, const FrameValues& frame) {
  state_.fields.RenderMaskAndMotion(bindings, quad_, frame.fields, state_.lastFrame);
  state_.fields.RenderPhysics(bindings, quad_, frame.fields, state_.lastFrame);

  if (effect_.Overrides(FXHook::BeforeEffectPasses)) {
    // The hook finds the host's bindings, as after every pass before.
    bindings.Restore();
    effect_.BeforeEffectPasses();
    bindings.Forget();
  }
}

// Each group frees its programs and targets and resets its sizes, activity and failed flags; the frame step, the
// bar counter, the ping-pong indices and the warm-up counters are left, since
// re-creating the targets resets what matters.
void FramePipeline::Release() {
  state_.main.Release();
  state_.fields.Release();
  state_.stab.Release();
  state_.scaled.Release();
  state_.memory.Release();
  state_.debris.Release();
  ReleasePerfQueries();
}

}  // namespace kivfx
