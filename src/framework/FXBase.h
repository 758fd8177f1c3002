// The base class of every KivFX effect. An effect's constructor adds its own
// parameters, may call EnableState, EnablePre and EnableHistory, and calls
// SetupEffect last with its GLSL body; SetupEffect adds the framework
// parameters and assembles the effect's programs. The GL hooks (Init, Render,
// Clean) live in FXBaseGL.cpp; constructors and destructors make no GL call.
#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "ffgl/QuickStartEffect.h"
#include "framework/DebrisMaterials.h"
#include "framework/FrameworkParams.h"
#include "framework/PerformanceMonitor.h"
#include "framework/PipelineState.h"
#include "host/FrameClock.h"

// Decides which framework features run. Fixed when construction ends.
struct FXConfig {
  int autoMaterial = 0;               // debris material row for Material = Auto, 0..9
  bool frameworkMotion = false;       // the framework's motion field pass runs
  bool motionReveal = false;          // FX_MOTION_REVEAL; revealField is bound
  bool genericInertia = false;        // FX_GENERIC_INERTIA; inertia low-pass and inertiaField
  bool make3D = false;                // FX_MAKE_3D; the effect offers Studio_3D
  bool brandEnabled = false;          // FX_BRAND; the two brand hooks
  bool stateEnabled = false;          // state program and state passes
  float stateScale = 1.0f;            // state target size relative to the host viewport
  int stateIterations = 1;            // state passes per frame
  bool preEnabled = false;            // pre program and pre-pass
  float preScale = 0.5f;              // pre target size relative to the render size
  double prePixelBudget = 1036800.0;  // largest pixel count of the pre target
  struct {
    int width = 0;  // above 0: the pre target has exactly this size (32-bit float texels)
    int height = 0;
  } preFixedSize;
  int historyFrames = 0;         // echo frames kept, 0..4
  float historyScale = 0.5f;     // echo frame size relative to the host viewport
  float historyInterval = 0.1f;  // seconds between echo frames; a "Delay" parameter replaces it
};

// The effect hooks, each empty in FXBase. The pipeline calls only those the
// effect overrides.
enum class FXHook : unsigned {
  BeforeMainDraw = 1u << 0,
  AfterMainDraw = 1u << 1,
  BeforeEffectPasses = 1u << 2,
  BrandBeforeDraw = 1u << 3,
  BrandAfterDraw = 1u << 4,
};

class FXBase : public ffglqs::Effect {
 public:
  FXBase();
  ~FXBase() override;

  // The factory of an effect class: constructs it and notes which hooks it
  // overrides (an override changes the type of &Effect::Hook, so no call is
  // needed to find out). Hooks must be overridden as public members.
  template <class Effect>
  static CFFGLPlugin* Create();

  // SDK hooks (FXBaseGL.cpp).
  FFResult Init() override;
  FFResult Render(ProcessOpenGLStruct* frame) override;
  void Clean() override;

  // Effect hooks, in slot order.
  virtual void BeforeMainDraw() {}
  virtual void AfterMainDraw() {}
  virtual void BeforeEffectPasses() {}
  virtual void BrandBeforeDraw(GLuint mainProgram) {}
  virtual void BrandAfterDraw() {}
  // True unless the effect is known to leave the hook empty.
  bool Overrides(FXHook hook) const { return (overriddenHooks_ & static_cast<unsigned>(hook)) != 0; }

  const FXConfig& Config() const { return config; }
  // Assembled pre and state programs; empty while their feature is off.
  const std::string& PreSource() const { return preSource; }
  const std::string& StateSource() const { return stateSource; }
  // The current value of the parameter with exactly this name, or nothing.
  std::optional<float> ParamValue(const std::string& name) const;
  // The same for a parameter the pipeline reads, through the handle that
  // SetupEffect resolved: no look-up by name.
  std::optional<float> ParamValue(kivfx::FrameworkParam param) const;

  // The pipeline's targets, counters and flags, read-only (tests, diagnostics).
  const kivfx::PipelineState& Pipeline() const { return pipeline_; }
  // The values a frame computes at its start, for this input and host
  // viewport, with the parameters and the frame step as they are now.
  kivfx::FrameValues PlanFrame(const FFGLTextureStruct& input, const kivfx::Viewport& hostViewport) const;

 protected:
  // Before SetupEffect only.
  void EnableState() { config.stateEnabled = true; }
  void EnablePre() { config.preEnabled = true; }
  // Keeps `count` echo frames, limited to 1..4.
  void EnableHistory(int count);
  // Last in the effect's constructor: motion parameters (unless the effect has
  // its own "Motion_Sens"), Studio_3D when offer3D, the ten other framework
  // parameters, display names with '_' shown as ' ', then the programs.
  // maskPreset 1 defaults to a luma key, 2 to the full frame, anything else to
  // the person from the input's alpha.
  void SetupEffect(const char* body, int offer3D, int autoMaterial, int maskPreset);
  // The same, with the "Auto" material named.
  void SetupEffect(const char* body, int offer3D, kivfx::DebrisMaterialId autoMaterial, int maskPreset) {
    SetupEffect(body, offer3D, static_cast<int>(autoMaterial), maskPreset);
  }

  FXConfig config;
  std::string preSource;
  std::string stateSource;
  // The main program's lean variants (kivfx::MainVariant), assembled with it.
  std::string leanTapsSource;
  std::string leanFieldSource;

  // The pipeline's clocks; its programs, targets and flags are private below.
  // Init and Render create the GL objects and Clean frees them. The state
  // step lives with the effect memory.
  kivfx::BeatCounter beatCounter;
  kivfx::FrameStep frameStep;

  // The effect memory (echo slots, pre target, state pair), to inspect it or
  // to replace how its targets are made.
  kivfx::EffectMemory& Memory() { return pipeline_.memory; }

  // The debris programs' fragment texts; tests give one that does not compile.
  void UseDebrisProgramTexts(const kivfx::DebrisProgramTexts& texts);

 private:
  template <class Effect>
  static unsigned OverriddenHooks();

  // The parameters of kivfx::FrameworkParam, null where the effect has none;
  // resolved at the end of SetupEffect, when the list is complete.
  void ResolveFrameworkParams();
  std::array<std::shared_ptr<ffglqs::Param>, kivfx::kFrameworkParamCount> frameworkParams_{};

  // Frame pipeline (FXBaseGL.cpp and one file per pass group). Each pass is
  // one function; its inputs, target and uniforms stand at its top. A pass
  // shares one stem with its text and program slot: field_stab.frag ->
  // kFieldStabFS -> programs_.fieldStab -> FieldStabPass.
  bool CompileFrameworkPrograms();
  void CompileOnDemandPrograms();
  bool EnsureFieldTargets(kivfx::PixelSize fieldSize);
  bool DecideStabGroup(const kivfx::FrameValues& frame);  // whether the group runs
  void RunStabGroup(kivfx::FrameValues& frame);           // replaces the frame's current input
  bool EnsureStabilisedInputPair(kivfx::PixelSize size);
  bool EnsureRevealPair();
  void StabPass(kivfx::FrameValues& frame);
  void RevealPass(const kivfx::FrameValues& frame);
  void RunFieldsGroup(const kivfx::FrameValues& frame);
  void MaskPass(const kivfx::FrameValues& frame);
  void BlurHorizontalPass(const kivfx::FrameValues& frame);
  void BlurVerticalPass(const kivfx::FrameValues& frame);
  void FieldStabPass(const kivfx::FrameValues& frame);
  void MotionPass(const kivfx::FrameValues& frame);
  void PhysDiffPass(const kivfx::FrameValues& frame);
  void PhysPass(const kivfx::FrameValues& frame);
  void InertiaPass(const kivfx::FrameValues& frame);
  kivfx::MainPassCase ChooseMainTarget(const kivfx::FrameValues& frame);
  bool AcquireScaleTarget(kivfx::PixelSize renderSize);
  ffglex::FFGLShader& ChooseMainProgram(const kivfx::FrameValues& frame);
  void MainPass(const kivfx::FrameValues& frame, kivfx::MainPassCase where);
  void BindMainPassInputs(const kivfx::FrameValues& frame, ffglex::FFGLShader& program,
                          kivfx::ScopedPassInputs& inputs);
  void CopyPass(const kivfx::FrameValues& frame);

  // Effect memory: echo capture, pre-pass, state passes (MemoryPasses.cpp);
  // the targets and their bookkeeping are kivfx::EffectMemory.
  void CaptureEcho(const kivfx::FrameValues& frame);
  void PrePass(const kivfx::FrameValues& frame);
  void StatePasses(const kivfx::FrameValues& frame);
  void BindEffectMemory(ffglex::FFGLShader& program, kivfx::ScopedPassInputs& inputs);

  // Debris (FXBaseDebris.cpp; the unit is kivfx::Debris): PrepareDebris
  // makes the effect target at the render size and the tile list at the
  // output size ready; RenderDebris draws the effect target and the pieces
  // into the host's framebuffer.
  bool PrepareDebris(kivfx::PixelSize renderSize, kivfx::PixelSize outputSize);
  void RenderDebris(const kivfx::FrameValues& frame);
  void ReleaseDebris();

  // Performance monitor and pass timer (FXBaseDiagnostics.cpp).
  void PerfFrameBegin();
  void PerfFrameEnd(int width, int height, float renderScale);
  void PassTimerBegin(kivfx::PassGroup group);
  void PassTimerFrameEnd();
  void ReleasePerfQueries();

  unsigned overriddenHooks_ = ~0u;
  bool passTimerAttached_ = false;  // this instance uses the pass timer in its context
  kivfx::FrameworkPrograms programs_;
  kivfx::PipelineState pipeline_;
  kivfx::PerformanceMonitor perf_;
};

template <class Effect>
unsigned FXBase::OverriddenHooks() {
  unsigned hooks = 0;
  auto note = [&hooks](bool overridden, FXHook hook) {
    if (overridden) hooks |= static_cast<unsigned>(hook);
  };
  note(!std::is_same_v<decltype(&Effect::BeforeMainDraw), decltype(&FXBase::BeforeMainDraw)>, FXHook::BeforeMainDraw);
  note(!std::is_same_v<decltype(&Effect::AfterMainDraw), decltype(&FXBase::AfterMainDraw)>, FXHook::AfterMainDraw);
  note(!std::is_same_v<decltype(&Effect::BeforeEffectPasses), decltype(&FXBase::BeforeEffectPasses)>,
       FXHook::BeforeEffectPasses);
  note(!std::is_same_v<decltype(&Effect::BrandBeforeDraw), decltype(&FXBase::BrandBeforeDraw)>,
       FXHook::BrandBeforeDraw);
  note(!std::is_same_v<decltype(&Effect::BrandAfterDraw), decltype(&FXBase::BrandAfterDraw)>, FXHook::BrandAfterDraw);
  return hooks;
}

template <class Effect>
CFFGLPlugin* FXBase::Create() {
  static_assert(std::is_base_of_v<FXBase, Effect>, "FXBase::Create makes FXBase effects");
  auto* effect = new Effect();
  static_cast<FXBase*>(effect)->overriddenHooks_ = OverriddenHooks<Effect>();
  return effect;
}
