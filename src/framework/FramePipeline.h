// The frame pipeline of one effect instance: the framework's programs, the
// render targets, the clocks and the diagnostics, and the frame itself, run
// as eight pass groups in a fixed order: stab, fields, hist, pre, state, main,
// blit, debris. FXBase owns one and gives it the effect through
// PipelineEffect; its GL hooks are thin calls into Init, Render and Release.
//
// One file per pass group holds the group's passes (StabGroup.cpp,
// FieldGroup.cpp, MemoryPasses.cpp, MainPass.cpp, DebrisPasses.cpp); each pass
// is one function with its inputs, target and uniforms at its top. A pass
// shares one stem with its text and program slot: field_stab.frag ->
// kFieldStabFS -> FrameworkPrograms::fieldStab -> FieldStabPass.
//
// GL objects are made in Init and Render and freed in Release, inside the
// host's GL release: a host may destroy an instance with no context current,
// so the destructor makes no GL call.
#pragma once
#include "ffgl/FFGLTypes.h"
#include "framework/PerformanceMonitor.h"
#include "framework/PipelineEffect.h"
#include "framework/PipelineState.h"

namespace kivfx {

class FramePipeline {
 public:
  explicit FramePipeline(PipelineEffect& effect);
  FramePipeline(const FramePipeline&) = delete;
  FramePipeline& operator=(const FramePipeline&) = delete;

  // GL initialisation, after the SDK compiled the main program: the
  // framework's pass programs and the effect's pre and state programs, in
  // their fixed order (the first failure ends it with false), then the
  // programs that parameters switch on, so that no frame compiles.
  bool Init(const EffectProgramTexts& texts);
  // One frame of `input` into the framebuffer bound now, inside the viewport
  // current now. Called with the main program bound and the SDK's uniforms
  // sent; leaves the context in the host's default state. False, with nothing
  // drawn, when the field targets cannot be made.
  bool Render(const FFGLTextureStruct& input, const SdkFrame& sdk);
  // GL release: every program, target, pool slot and query goes; sizes,
  // activity and failed flags start over.
  void Release();

  // The values a frame computes at its start, for this input, host viewport
  // and SDK call, with the parameters and the frame step as they are now.
  FrameValues PlanFrame(const FFGLTextureStruct& input, const Viewport& hostViewport, const SdkFrame& sdk) const;

  // Targets, counters and flags, read-only (tests, diagnostics).
  const PipelineState& State() const { return state_; }
  // The effect memory, to inspect it or to replace how its targets are made.
  EffectMemory& Memory() { return state_.memory; }
  // The debris programs' fragment texts; tests give one that does not compile.
  void UseDebrisProgramTexts(const DebrisProgramTexts& texts) { state_.debris.UseProgramTexts(texts); }

 private:
  bool CompileFrameworkPrograms(const EffectProgramTexts& texts);
  void CompileOnDemandPrograms(const EffectProgramTexts& texts);
  bool EnsureFieldTargets(PixelSize fieldSize);

  // "stab" (StabGroup.cpp).
  bool DecideStabGroup(const FrameValues& frame);  // whether the group runs
  void RunStabGroup(FrameValues& frame);           // replaces the frame's current input
  bool EnsureStabilisedInputPair(PixelSize size);
  bool EnsureRevealPair();
  void StabPass(FrameValues& frame);
  void RevealPass(const FrameValues& frame);

  // "fields" (FieldGroup.cpp).
  void RunFieldsGroup(const FrameValues& frame);
  void MaskPass(const FrameValues& frame);
  void BlurHorizontalPass(const FrameValues& frame);
  void BlurVerticalPass(const FrameValues& frame);
  void FieldStabPass(const FrameValues& frame);
  void MotionPass(const FrameValues& frame);
  void PhysDiffPass(const FrameValues& frame);
  void PhysPass(const FrameValues& frame);
  void InertiaPass(const FrameValues& frame);

  // "hist", "pre" and "state" (MemoryPasses.cpp); the targets and their
  // bookkeeping are kivfx::EffectMemory.
  void CaptureEcho(const FrameValues& frame);
  void PrePass(const FrameValues& frame);
  void StatePasses(const FrameValues& frame);
  void BindEffectMemory(const FrameValues& frame, ffglex::FFGLShader& program, ScopedPassInputs& inputs);

  // "main" and "blit" (MainPass.cpp).
  MainPassCase ChooseMainTarget(const FrameValues& frame);
  bool AcquireScaleTarget(PixelSize renderSize);
  ffglex::FFGLShader& ChooseMainProgram(const FrameValues& frame);
  void MainPass(const FrameValues& frame, MainPassCase where);
  void BindMainPassInputs(const FrameValues& frame, ffglex::FFGLShader& program, ScopedPassInputs& inputs);
  void CopyPass(const FrameValues& frame);

  // "debris" (DebrisPasses.cpp; the unit is kivfx::Debris): PrepareDebris
  // makes the effect target at the render size and the tile list at the
  // output size ready; RenderDebris draws the effect target and the pieces
  // into the host's framebuffer.
  bool PrepareDebris(PixelSize renderSize, PixelSize outputSize);
  void RenderDebris(const FrameValues& frame);
  void ReleaseDebris();

  // Performance monitor and pass timer (PipelineDiagnostics.cpp).
  void PerfFrameBegin();
  void PerfFrameEnd(int width, int height, float renderScale);
  void PassTimerBegin(PassGroup group);
  void PassTimerFrameEnd();
  void ReleasePerfQueries();

  PipelineEffect& effect_;
  const FXConfig& config_;              // the effect's, fixed once it is constructed
  const ffglex::FFGLScreenQuad& quad_;  // the effect's full-screen quad
  bool passTimerAttached_ = false;      // this instance uses the pass timer in its context
  FrameworkPrograms programs_;
  PipelineState state_;
  PerformanceMonitor perf_;
};

}  // namespace kivfx
