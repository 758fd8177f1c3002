// An effect program (the main program, a lean variant, the pre or the state
// program) and its contract with the framework: the samplers of the texture
// unit table, pointed at their units once after linking, and the framework's
// uniforms and the SDK's, located once. The effect's body decides which of
// them it uses, so none is required; a uniform the program lacks is -1 and
// setting it does nothing.
#pragma once
#include <GL/glew.h>

#include <array>

#include "ffgl/FFGLShader.h"
#include "ffgl/QuickStartPlugin.h"
#include "framework/FrameMath.h"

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

class EffectProgram {
 public:
  // For `program` as it is linked now; does nothing when it already is.
  // The SDK's uniforms are located through `effect`, which declared them.
  void Resolve(const ffglqs::Plugin& effect, const ffglex::FFGLShader& program);
  bool Resolved(const ffglex::FFGLShader& program) const {
    return sdk_.serial == program.Serial() && sdk_.program == program.GetGLID();
  }
  GLuint GetGLID() const { return sdk_.program; }
  const ffglqs::ProgramUniforms& Sdk() const { return sdk_; }

  void Set(EffectUniform uniform, GLfloat x) const { glProgramUniform1f(sdk_.program, Location(uniform), x); }
  void Set(EffectUniform uniform, Float2 v) const { glProgramUniform2f(sdk_.program, Location(uniform), v.x, v.y); }
  void Set(EffectUniform uniform, GLint value) const { glProgramUniform1i(sdk_.program, Location(uniform), value); }
  void Set(EffectUniform uniform, const std::array<float, 4>& v) const {
    glProgramUniform4f(sdk_.program, Location(uniform), v[0], v[1], v[2], v[3]);
  }
  GLint Location(EffectUniform uniform) const { return locations_[static_cast<int>(uniform)]; }

 private:
  ffglqs::ProgramUniforms sdk_;
  std::array<GLint, kEffectUniformCount> locations_{};
};

}  // namespace kivfx
