// The frame pipeline of one effect instance: the pass groups, the clocks and
// the diagnostics, and the frame itself, run as the list of its passes
// (core/PassList.h) in the order of their groups (core/PassGroup.h). FXBase
// owns one and gives it the effect through PipelineEffect; its GL hooks are
// thin calls into Init, Render and Release.
//
// Every group is a FrameGroup that owns its programs (compiled by its own
// call), its targets and its passes: StabGroup ("stab"), FieldGroup
// ("fields"), MemoryGroup ("hist", "pre", "state", its targets kept by
// EffectMemory), MainGroup ("main"), ScaledOutput ("blit") and Debris
// ("debris"). Each pass is one function with its inputs, target and uniforms
// at its top, and shares one stem with its text and program: field_stab.frag
// -> kFieldStabFS -> FieldGroup's PassProgram<FieldStabProgram> ->
// FieldGroup::FieldStabPass.
//
// GL objects are made in Init and Render and freed in Release, inside the
// host's GL release: a host may destroy an instance with no context current,
// so the destructor makes no GL call.
#pragma once
#include "ffgl/FFGLTypes.h"
#include "framework/diagnostics/PerformanceMonitor.h"
#include "framework/core/PipelineEffect.h"
#include "framework/pipeline/PipelineState.h"

namespace kivfx {

class FramePipeline {
 public:
  explicit FramePipeline(PipelineEffect& effect);
  FramePipeline(const FramePipeline&) = delete;
  FramePipeline& operator=(const FramePipeline&) = delete;

  // GL initialisation, after the SDK compiled the main program: each group
  // compiles its programs, group by group (the first failure ends it with
  // false), then the programs that parameters switch on, so that no frame
  // compiles.
  bool Init(const EffectProgramTexts& texts);
  // One frame of `input` into the framebuffer bound now, inside the viewport
  // current now; the context comes back in the host's state, put back once
  // at the frame's end (FrameBindings). False, with nothing
  // drawn, when the field targets cannot be made.
  bool Render(const FFGLTextureStruct& input, const SdkFrame& sdk);
  // GL release: every program, target, pool slot and query goes; sizes,
  // activity and the features a failure switched off start over.
  void Release();

  // The plan a frame makes at its start (its values, the sizes of its
  // textures, its pass list), for this input, host viewport and SDK call,
  // with the parameters, the frame step and the switched-off features as
  // they are now. No GL.
  FrameValues PlanFrame(const FFGLTextureStruct& input, const Viewport& hostViewport, const SdkFrame& sdk) const;

  // Targets, counters and flags, read-only (tests, diagnostics).
  const PipelineState& State() const { return state_; }
  // The effect memory, to inspect it or to replace how its targets are made.
  EffectMemory& Memory() { return state_.memory.Memory(); }
  // The debris programs' fragment texts; tests give one that does not compile.
  void UseDebrisProgramTexts(const DebrisProgramTexts& texts) { state_.debris.UseProgramTexts(texts); }

 private:
  bool CompileGroupPrograms(const EffectProgramTexts& texts);
  void CompileOnDemandPrograms(const EffectProgramTexts& texts);
  // The passes that run with these values, the features switched off now
  // left out.
  PassList PlanPasses(const FrameValues& frame) const;
  // Every size rule's size for this frame.
  FrameSizes PlanSizes(const FFGLTextureStruct& input, const Viewport& host, PixelSize field, float renderScale,
                       PixelSize render) const;
  // Every group makes what this frame's passes write, before the frame's
  // bindings exist; a feature a failure switches off leaves the list here,
  // before anything draws. False: the field targets cannot be made.
  bool PrepareTargets(FrameValues& frame, FrameTextures& textures);
  // Each group label in order: its passes of the list.
  void DrawGroups(const FrameValues& frame, FrameBindings& bindings, FrameTextures& textures);
  // After "fields": the effect's hook, when it has one.
  void BeforeEffectPasses(FrameBindings& bindings);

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
  PipelineState state_;
  PerformanceMonitor perf_;
};

}  // namespace kivfx
