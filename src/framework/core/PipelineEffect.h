// What the frame pipeline takes from the effect it runs. The pipeline lives
// below the effect's class: it sees the effect only through PipelineEffect
// (its configuration, parameters, main program and hooks), the SDK's values
// of one call through SdkFrame and the effect's own program texts through
// EffectProgramTexts. FXBase provides all three.
#pragma once
#include <GL/glew.h>

#include <optional>
#include <string>

#include "ffgl/FFGLScreenQuad.h"
#include "ffgl/FFGLShader.h"
#include "ffgl/FFGLTypes.h"
#include "ffgl/HostEntryState.h"
#include "ffgl/QuickStartPlugin.h"
#include "framework/core/FXConfig.h"
#include "framework/core/FrameworkParams.h"

namespace kivfx {

// The effect hooks, each empty in FXBase. The pipeline calls only those the
// effect overrides.
enum class FXHook : unsigned {
  BeforeMainDraw = 1u << 0,
  AfterMainDraw = 1u << 1,
  BeforeEffectPasses = 1u << 2,
  BrandBeforeDraw = 1u << 3,
  BrandAfterDraw = 1u << 4,
};

// The SDK's clock and stored viewport at one call of the pipeline.
struct SdkFrame {
  double hostTime = 0.0;  // the host clock (SetTime)
  float barPhase = 0.0f;  // the host's bar phase (SetBeatInfo)
  // The viewport the SDK stored at GL initialisation or resize: the field
  // size follows it, not the viewport current at the frame.
  FFGLViewportStruct storedViewport{0, 0, 0, 0};
  // The sampler the frame's units need (the FFGL layer's entry state).
  ffglex::EntrySamplers samplers;
};

// The effect's own programs besides the main one, completed the way the SDK
// completes the main program (its header, one uniform per parameter); a text
// is empty while its program does not exist.
struct EffectProgramTexts {
  std::string vertex;  // the SDK's effect vertex text
  std::string pre;
  std::string state;
  std::string leanTaps;   // kivfx::MainVariant::LeanTaps
  std::string leanField;  // kivfx::MainVariant::LeanField
};

class PipelineEffect {
 public:
  // Fixed once the effect's construction ends.
  virtual const FXConfig& Config() const = 0;
  // The current value of a parameter the pipeline reads; nothing when the
  // effect has no such parameter.
  virtual std::optional<float> ParamValue(FrameworkParam param) const = 0;
  // The main program (compiled by the SDK; the pipeline binds it and sends
  // its uniforms only when it draws) and the full-screen quad.
  virtual ffglex::FFGLShader& MainProgram() = 0;
  virtual const ffglex::FFGLScreenQuad& Quad() const = 0;
  // The SDK's default uniforms and one uniform per parameter, for any of the
  // effect's programs: located once per program, sent by location.
  virtual void ResolveSdkUniforms(const ffglex::FFGLShader& program, ffglqs::ProgramUniforms& uniforms) const = 0;
  virtual void SendSdkUniforms(const ffglqs::ProgramUniforms& uniforms) const = 0;

  // The effect's hooks; the pipeline calls a hook only when Overrides says so.
  virtual bool Overrides(FXHook hook) const = 0;
  virtual void BeforeMainDraw() = 0;
  virtual void AfterMainDraw() = 0;
  virtual void BeforeEffectPasses() = 0;
  virtual void BrandBeforeDraw(GLuint mainProgram) = 0;
  virtual void BrandAfterDraw() = 0;

 protected:
  ~PipelineEffect() = default;
};

}  // namespace kivfx
