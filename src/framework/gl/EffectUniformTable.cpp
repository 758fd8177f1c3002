#include "framework/gl/EffectUniformTable.h"

#include <algorithm>

#include "framework/core/TextureUnits.h"

namespace kivfx {

void EffectUniformTable::Resolve(const PipelineEffect& effect, const ffglex::FFGLShader& program) {
  if (Resolved(program)) return;
  effect.ResolveSdkUniforms(program, sdk_);
  const GLuint id = program.GetGLID();
  for (int i = 0; i < kEffectUniformCount; ++i) locations_[i] = id != 0 ? glGetUniformLocation(id, kEffectUniformNames[i]) : -1;
  // The framework sends `Inertia` within its range to every effect program;
  // the SDK's send of the host's raw value would only be overwritten.
  const GLint inertia = Location(EffectUniform::Inertia);
  if (inertia >= 0)
    sdk_.params.erase(std::remove_if(sdk_.params.begin(), sdk_.params.end(),
                                     [inertia](const ffglqs::ProgramUniforms::ParamUniform& param) {
                                       return param.location == inertia;
                                     }),
                      sdk_.params.end());
  sdkLeavingResolution_ = sdk_;
  sdkLeavingResolution_.defaults[ffglqs::ProgramUniforms::kResolution] = -1;  // GL ignores location -1
  if (id == 0) return;
  // Every sampler of the table reads its own unit for the program's life; a
  // unit whose feature is off gets the input texture (EffectInputs::Finish).
  for (const SamplerUnit& sampler : kEffectSamplerUnits)
    glProgramUniform1i(id, glGetUniformLocation(id, sampler.sampler), static_cast<GLint>(sampler.unit));
}

}  // namespace kivfx
