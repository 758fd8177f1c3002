// The base class of every KivFX effect. An effect's constructor adds its own
// parameters, may call EnableState, EnablePre and EnableHistory, and calls
// SetupEffect last with its GLSL body; SetupEffect adds the framework
// parameters and assembles the effect's programs. The frame pipeline is
// kivfx::FramePipeline: the GL hooks (Init, Render, Clean) are thin calls
// into it. Constructors and destructors make no GL call.
#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "ffgl/QuickStartEffect.h"
#include "framework/passes/debris/DebrisMaterials.h"
#include "framework/core/FXConfig.h"
#include "framework/pipeline/FramePipeline.h"
#include "framework/core/FrameworkParams.h"
#include "framework/core/PipelineEffect.h"

class FXBase : public ffglqs::Effect {
 public:
  FXBase();
  ~FXBase() override;

  // The factory of an effect class: constructs it and notes which hooks it
  // overrides (an override changes the type of &Effect::Hook, so no call is
  // needed to find out). Hooks must be overridden as public members.
  template <class Effect>
  static CFFGLPlugin* Create();

  // SDK hooks: the frame pipeline's Init, Render and Release.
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
  bool Overrides(kivfx::FXHook hook) const { return (overriddenHooks_ & static_cast<unsigned>(hook)) != 0; }

  const kivfx::FXConfig& Config() const { return config_; }
  // Assembled pre and state programs; empty while their feature is off.
  const std::string& PreSource() const { return preSource_; }
  const std::string& StateSource() const { return stateSource_; }
  // The current value of the parameter with exactly this name, or nothing.
  std::optional<float> ParamValue(const std::string& name) const;
  // The same for a parameter the pipeline reads, through the handle that
  // SetupEffect resolved: no look-up by name.
  std::optional<float> ParamValue(kivfx::FrameworkParam param) const;

  // The pipeline's targets, clocks, counters and flags, read-only (tests, diagnostics).
  const kivfx::PipelineState& Pipeline() const { return pipeline_.State(); }
  // The values a frame computes at its start, for this input and host
  // viewport, with the parameters, the SDK's clock and the frame step as
  // they are now.
  kivfx::FrameValues PlanFrame(const FFGLTextureStruct& input, const kivfx::Viewport& hostViewport) const;

 protected:
  // Before SetupEffect only.
  void EnableState() { config_.stateEnabled = true; }
  void EnablePre() { config_.preEnabled = true; }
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

  kivfx::FXConfig config_;
  std::string preSource_;
  std::string stateSource_;
  // The main program's lean variants (kivfx::MainVariant), assembled with it.
  std::string leanTapsSource_;
  std::string leanFieldSource_;

  // The effect memory (echo slots, pre target, state pair), to inspect it or
  // to replace how its targets are made.
  kivfx::EffectMemory& Memory() { return pipeline_.Memory(); }

  // The debris programs' fragment texts; tests give one that does not compile.
  void UseDebrisProgramTexts(const kivfx::DebrisProgramTexts& texts) { pipeline_.UseDebrisProgramTexts(texts); }

 private:
  template <class Effect>
  static unsigned OverriddenHooks();

  // The parameters of kivfx::FrameworkParam, null where the effect has none;
  // resolved at the end of SetupEffect, when the list is complete.
  void ResolveFrameworkParams();
  std::array<std::shared_ptr<ffglqs::Param>, kivfx::kFrameworkParamCount> frameworkParams_{};

  // The pipeline's view of this effect: its configuration, parameters, main
  // program and hooks, and nothing else of it.
  class PipelineLink final : public kivfx::PipelineEffect {
   public:
    explicit PipelineLink(FXBase& effect) : effect_(effect) {}
    const kivfx::FXConfig& Config() const override { return effect_.config_; }
    std::optional<float> ParamValue(kivfx::FrameworkParam param) const override { return effect_.ParamValue(param); }
    ffglex::FFGLShader& MainProgram() override { return effect_.shader; }
    const ffglex::FFGLScreenQuad& Quad() const override { return effect_.quad; }
    void ResolveSdkUniforms(const ffglex::FFGLShader& program, ffglqs::ProgramUniforms& uniforms) const override {
      effect_.ResolveUniforms(program, uniforms);
    }
    void SendSdkUniforms(const ffglqs::ProgramUniforms& uniforms) const override {
      effect_.SendDefaultUniforms(uniforms);
      effect_.SendParams(uniforms);
    }
    bool Overrides(kivfx::FXHook hook) const override { return effect_.Overrides(hook); }
    void BeforeMainDraw() override { effect_.BeforeMainDraw(); }
    void AfterMainDraw() override { effect_.AfterMainDraw(); }
    void BeforeEffectPasses() override { effect_.BeforeEffectPasses(); }
    void BrandBeforeDraw(GLuint mainProgram) override { effect_.BrandBeforeDraw(mainProgram); }
    void BrandAfterDraw() override { effect_.BrandAfterDraw(); }

   private:
    FXBase& effect_;
  };

  // The SDK's clock and stored viewport now.
  kivfx::SdkFrame Sdk() const {
    return {hostTime, barPhase, currentViewport, Entry() ? Entry()->Samplers() : ffglex::EntrySamplers{}};
  }

  unsigned overriddenHooks_ = ~0u;
  PipelineLink link_{*this};
  kivfx::FramePipeline pipeline_{link_};
};

template <class Effect>
unsigned FXBase::OverriddenHooks() {
  unsigned hooks = 0;
  auto note = [&hooks](bool overridden, kivfx::FXHook hook) {
    if (overridden) hooks |= static_cast<unsigned>(hook);
  };
  note(!std::is_same_v<decltype(&Effect::BeforeMainDraw), decltype(&FXBase::BeforeMainDraw)>,
       kivfx::FXHook::BeforeMainDraw);
  note(!std::is_same_v<decltype(&Effect::AfterMainDraw), decltype(&FXBase::AfterMainDraw)>,
       kivfx::FXHook::AfterMainDraw);
  note(!std::is_same_v<decltype(&Effect::BeforeEffectPasses), decltype(&FXBase::BeforeEffectPasses)>,
       kivfx::FXHook::BeforeEffectPasses);
  note(!std::is_same_v<decltype(&Effect::BrandBeforeDraw), decltype(&FXBase::BrandBeforeDraw)>,
       kivfx::FXHook::BrandBeforeDraw);
  note(!std::is_same_v<decltype(&Effect::BrandAfterDraw), decltype(&FXBase::BrandAfterDraw)>,
       kivfx::FXHook::BrandAfterDraw);
  return hooks;
}

template <class Effect>
CFFGLPlugin* FXBase::Create() {
  static_assert(std::is_base_of_v<FXBase, Effect>, "FXBase::Create makes FXBase effects");
  auto* effect = new Effect();
  static_cast<FXBase*>(effect)->overriddenHooks_ = OverriddenHooks<Effect>();
  return effect;
}
