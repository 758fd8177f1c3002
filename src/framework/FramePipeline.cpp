// The GL hooks of FXBase: Init compiles the framework's pass programs, Render
// runs the frame pipeline's eight pass groups in their fixed order, Clean frees
// every GL object. Render is called with the main program bound and its
// default and parameter uniforms sent; it leaves the picture in the host's
// framebuffer inside the host's viewport and the context in the host's
// default state.
#include "framework/FXBase.h"
#include "framework/ProgramAssembly.h"
#include "framework/passes/PassTexts.h"

using kivfx::FrameValues;
using kivfx::MainPassCase;
using kivfx::PassGroup;

FFResult FXBase::Init() {
  if (!CompileFrameworkPrograms()) return ffgl::kFailure;
  CompileOnDemandPrograms();
  return ffgl::kSuccess;
}

// In this order; the first failure ends it (the SDK's release then runs Clean).
bool FXBase::CompileFrameworkPrograms() {
  // Each program is labelled with its stem for GPU debuggers.
  const auto pass = [](ffglex::FFGLShader& program, const char* fragment, const char* stem) {
    if (!program.CompileProgram(kQuadVS, fragment)) return false;
    program.Label(stem);
    return true;
  };
  // Pre and state programs are completed like the main program: the SDK's
  // header, one uniform per parameter, the effect vertex text.
  const auto effect = [this](ffglex::FFGLShader& program, const std::string& text, const char* stem) {
    if (!program.CompileProgram(GetVertexShaderCode(), CreateFragmentShader(text))) return false;
    program.Label(stem);
    return true;
  };
  shader.Label("main");
  return pass(programs_.mask, kMaskFS, "mask") && pass(programs_.blur, kBlurFS, "blur") &&
         (!config.frameworkMotion || pass(programs_.motion, kMotionFS, "motion")) &&
         (!config.stateEnabled || effect(programs_.state, stateSource, "state")) &&
         (!config.preEnabled || effect(programs_.pre, preSource, "pre")) &&
         (config.historyFrames <= 0 || pass(programs_.echoCopy, kEchoCopyFS, "echo_copy")) && pass(programs_.physDiff, kPhysDiffFS, "phys_diff") &&
         pass(programs_.phys, kPhysFS, "phys") &&
         pass(programs_.stab, kStabFS, "stab") && pass(programs_.fieldStab, kFieldStabFS, "field_stab") &&
         (!config.genericInertia || pass(programs_.inertia, kInertiaFS, "inertia"));
}

// Programs for what a parameter switches: made now, so that no frame
// compiles. A failure switches only that feature off until the GL release
// (the copy: scaled drawing; the reveal) or leaves the full main program
// drawing (a lean variant).
void FXBase::CompileOnDemandPrograms() {
  const auto compile = [](ffglex::FFGLShader& program, const std::string& vertex, const std::string& fragment,
                          const char* stem) {
    if (program.IsReady()) return true;
    if (!program.CompileProgram(vertex, fragment)) return false;
    program.Label(stem);
    return true;
  };
  if (!compile(programs_.copy, kQuadVS, kCopyFS, "copy")) pipeline_.copyFailed = true;
  if (config.motionReveal && !compile(programs_.reveal, kQuadVS, kRevealFS, "reveal")) pipeline_.revealFailed = true;
  // A lean variant is the main program to whoever debugs a frame.
  if (!leanTapsSource.empty())
    compile(programs_.leanTaps, GetVertexShaderCode(), CreateFragmentShader(leanTapsSource), "main");
  if (!leanFieldSource.empty())
    compile(programs_.leanField, GetVertexShaderCode(), CreateFragmentShader(leanFieldSource), "main");
}

FFResult FXBase::Render(ProcessOpenGLStruct* process) {
  const FFGLTextureStruct* input = ffglqs::Effect::UsableInput(process);
  if (input == nullptr) return ffgl::kFailure;
  // The field follows the viewport the SDK stored, not this frame's.
  if (!EnsureFieldTargets(kivfx::FieldSize(currentViewport.width, currentViewport.height))) return ffgl::kFailure;

  const kivfx::Viewport host = kivfx::CurrentViewport();
  PerfFrameBegin();
  FrameValues frame = PlanFrame(*input, host);
  // Asked once, not taken from the frame record: a host may hand over a name
  // that is no framebuffer, and binding it back would leave a GL error; and
  // it may read from another framebuffer (or none) than it draws into.
  frame.hostFramebuffers = ffglex::CurrentFramebufferBindings();
  pipeline_.lastFrame = {};

  PassTimerBegin(PassGroup::Stab);
  if (DecideStabGroup(frame)) RunStabGroup(frame);

  PassTimerBegin(PassGroup::Fields);
  RunFieldsGroup(frame);

  PassTimerBegin(PassGroup::Hist);
  if (config.historyFrames > 0) CaptureEcho(frame);
  PassTimerBegin(PassGroup::Pre);
  if (config.preEnabled) PrePass(frame);
  PassTimerBegin(PassGroup::State);
  if (config.stateEnabled) StatePasses(frame);

  PassTimerBegin(PassGroup::Main);
  const MainPassCase where = ChooseMainTarget(frame);
  MainPass(frame, where);
  pipeline_.lastFrame.mainCase = where;

  PassTimerBegin(PassGroup::Blit);
  if (where == MainPassCase::Scaled) CopyPass(frame);
  PassTimerBegin(PassGroup::Debris);
  if (where == MainPassCase::Debris) RenderDebris(frame);

  PassTimerFrameEnd();
  PerfFrameEnd(host.width, host.height, frame.renderScale);
  return ffgl::kSuccess;
}

FrameValues FXBase::PlanFrame(const FFGLTextureStruct& input, const kivfx::Viewport& host) const {
  using namespace kivfx;
  FrameValues frame;
  frame.currentInput = input.Handle;
  frame.maxUV = kivfx::MaxUV(input.Width, input.Height, input.HardwareWidth, input.HardwareHeight);
  frame.fieldSize = FieldSize(currentViewport.width, currentViewport.height);
  frame.fieldTexel = FieldTexel(frame.fieldSize.height);

  frame.scope = ParamValue(FrameworkParam::Scope);
  frame.maskMode = MaskMode(ParamValue(FrameworkParam::MaskSource), frame.scope);
  frame.lumaKey = ParameterOr(ParamValue(FrameworkParam::LumaKey), kLumaKeyMissing);

  frame.host = host;
  frame.renderScale = RenderScale(ParamValue(FrameworkParam::RenderScale), host.width, host.height);
  frame.renderSize = RenderSize(host.width, host.height, frame.renderScale);
  frame.bigOutput = BigOutput(config.genericInertia, frame.renderSize);
  frame.stabilisedInputSize =
      StabilisedInputSize(input.HardwareWidth, input.HardwareHeight, frame.renderScale, frame.renderSize);

  frame.edgeSmooth = ParamValue(FrameworkParam::EdgeSmooth);
  frame.retention = SmoothingRetention(frame.edgeSmooth, frameStep.step);
  frame.revealDue = config.motionReveal &&
                    RevealDue(true, ParamValue(FrameworkParam::MotionMode), ParamValue(FrameworkParam::Motion));

  frame.inertia = InertiaAmount(ParamValue(FrameworkParam::Inertia));
  frame.inertiaLowPass = frame.bigOutput && frame.inertia > 0.0f;
  frame.mainVariant = ChooseMainVariant(config.make3D, config.motionReveal, ParamValue(FrameworkParam::Studio3D),
                                        ParamValue(FrameworkParam::MotionMode), ParamValue(FrameworkParam::Motion),
                                        ParamValue(FrameworkParam::Volume3D), frame.bigOutput);

  const std::optional<float> motionSens = ParamValue(FrameworkParam::MotionSens);
  const std::optional<float> motionDecay = ParamValue(FrameworkParam::MotionDecay);
  frame.motionSens = MotionSens(motionSens);
  frame.motionFieldDecay = MotionFieldDecay(motionDecay, frameStep.step);
  frame.revealThreshold = RevealThreshold(motionSens);
  frame.revealDecay = RevealDecay(motionDecay, frameStep.step);

  frame.debris = ParamValue(FrameworkParam::Debris);
  frame.material = MaterialIndex(ParamValue(FrameworkParam::Material));
  frame.collide = ParameterOr(ParamValue(FrameworkParam::Collide), kCollideMissing);
  frame.ground = ParameterOr(ParamValue(FrameworkParam::Ground), kGroundMissing);
  frame.echoInterval = EchoInterval(ParamValue(FrameworkParam::Delay), config.historyInterval);
  return frame;
}

bool FXBase::EnsureFieldTargets(kivfx::PixelSize fieldSize) {
  kivfx::FieldTargets& fields = pipeline_.fields;
  if (fields.Ready(fieldSize, config.frameworkMotion, config.genericInertia)) return true;
  if (!fields.Create(fieldSize, config.frameworkMotion, config.genericInertia)) return false;
  // New targets hold no history: every field history starts cold, and the
  // first step is 1/60 s.
  pipeline_.warmUps.field.Start();
  pipeline_.warmUps.motion.Start();
  pipeline_.warmUps.physics.Start();
  frameStep.Reset();
  return true;
}

void FXBase::Clean() {
  programs_.ReleaseAll();
  pipeline_.fields.Release();
  pipeline_.stab.Release();
  kivfx::TargetPool::Shared().Release(pipeline_.scaleSlot);
  pipeline_.memory.Release();
  ReleaseDebris();
  ReleasePerfQueries();

  // Sizes, activity and failed flags start over; the frame step, the bar
  // counter, the ping-pong indices and the warm-up counters are left, since
  // re-creating the targets resets what matters.
  pipeline_.scaleSize = {};
  pipeline_.stabActivity.Reset();
  pipeline_.revealFailed = false;
  pipeline_.copyFailed = false;
}
