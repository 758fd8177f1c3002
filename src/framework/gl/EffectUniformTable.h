// The uniform locations of one effect program (the main program, a lean
// variant, the pre or the state program): its contract with the framework.
// The samplers of the texture unit table are pointed at their units after
// linking, and the framework's uniforms and the SDK's are located once; the
// table holds no program, only where to send values in the one it was
// resolved for and which unit each of its samplers reads now. The effect's body decides which of
// them it uses, so none is required; a uniform the program lacks is -1 and
// setting it does nothing.
#pragma once
#include <GL/glew.h>

#include <array>
#include <cstdint>

#include "ffgl/FFGLShader.h"
#include "ffgl/QuickStartPlugin.h"
#include "framework/gl/FrameBindings.h"
#include "framework/core/FrameMath.h"
#include "framework/core/TextureUnits.h"
#include "framework/core/PipelineEffect.h"

namespace kivfx {

enum class EffectUniform : int {
  MaxUV,
  FieldTexel,
  Inertia,
  BeatClock,
  FxInertiaPre,
  EchoAge,
  EchoCount,
  StateTexel,
  StateDt,
  StateIter,
  PreTexel,
  Resolution,
};
inline constexpr int kEffectUniformCount = 12;
// In EffectUniform order: the names in shaderlib/common.glsl and the wrapper.
inline constexpr std::array<const char*, kEffectUniformCount> kEffectUniformNames{
    "maxUV",    "fieldTexel", "Inertia",  "beatClock", "fxInertiaPre", "echoAge",
    "echoCount", "stateTexel", "stateDt", "stateIter", "preTexel",     "resolution"};

// The table of one effect program's uniform locations.
class EffectUniformTable {
 public:
  // For `program` as it is linked now; does nothing when it already is.
  // The SDK's uniforms are located through `effect`, which declared them,
  // less `Inertia`: the framework sends it, within its range.
  void Resolve(const PipelineEffect& effect, const ffglex::FFGLShader& program);
  bool Resolved(const ffglex::FFGLShader& program) const {
    return sdk_.serial == program.Serial() && sdk_.program == program.GetGLID();
  }
  GLuint GetGLID() const { return sdk_.program; }
  const ffglqs::ProgramUniforms& Sdk() const { return sdk_; }
  // The same, less `resolution`: for a draw whose `resolution` the framework
  // sends (off-screen, at its own size), so that it is set once.
  const ffglqs::ProgramUniforms& SdkLeavingResolution() const { return sdkLeavingResolution_; }

  // Values for this program, bound now (the passes bind it first).
  void Set(EffectUniform uniform, GLfloat x) const { glUniform1f(Location(uniform), x); }
  void Set(EffectUniform uniform, Float2 v) const { glUniform2f(Location(uniform), v.x, v.y); }
  void Set(EffectUniform uniform, GLint value) const { glUniform1i(Location(uniform), value); }
  void Set(EffectUniform uniform, const std::array<float, 4>& v) const {
    glUniform4f(Location(uniform), v[0], v[1], v[2], v[3]);
  }
  GLint Location(EffectUniform uniform) const { return locations_[static_cast<int>(uniform)]; }

  // Points every sampler of the unit table at its own unit when a texture
  // of this draw is bound there (a bit per unit in `boundUnits`), and at the
  // input's unit otherwise; sends only what changed, to the program bound now.
  void PointSamplers(uint32_t boundUnits);

 private:
  ffglqs::ProgramUniforms sdk_;
  ffglqs::ProgramUniforms sdkLeavingResolution_;
  std::array<GLint, kEffectUniformCount> locations_{};
  using SamplerLocations = std::array<GLint, kEffectSamplerUnits.size()>;
  static constexpr SamplerLocations NoSamplers() {
    SamplerLocations none{};
    for (GLint& location : none) location = -1;
    return none;
  }
  SamplerLocations samplerLocations_ = NoSamplers();  // none until resolved: nothing is sent
  std::array<GLuint, kEffectSamplerUnits.size()> samplerReads_{};  // the unit each sampler reads now
};

// The textures of one draw of an effect program, each on its unit of the
// table. The samplers of the table's other units (features that are off or
// whose targets are not ready) read the input texture, as a sampler left at
// unit 0 always did: Finish points them at the input's unit, so that a
// feature that is off costs no binding.
class EffectInputs {
 public:
  EffectInputs(FrameBindings& bindings, EffectUniformTable& program, GLuint input)
      : bindings_(bindings), program_(program) {
    Bind(kInputTextureUnit, input);
  }
  void Bind(const SamplerUnit& sampler, GLuint texture) {
    bindings_.Texture(sampler.unit, texture);
    bound_ |= 1u << sampler.unit;
  }
  void Finish() { program_.PointSamplers(bound_); }

 private:
  FrameBindings& bindings_;
  EffectUniformTable& program_;
  uint32_t bound_ = 0;
};

}  // namespace kivfx
