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
  samplerLocations_ = NoSamplers();
  if (id == 0) return;
  // Every sampler of the table starts on its own unit; one whose feature is
  // off is pointed at the input's for the draws that leave it out
  // (EffectInputs::Finish).
  for (size_t i = 0; i < kEffectSamplerUnits.size(); ++i) {
    samplerLocations_[i] = glGetUniformLocation(id, kEffectSamplerUnits[i].sampler);
    samplerReads_[i] = kEffectSamplerUnits[i].unit;
    glProgramUniform1i(id, samplerLocations_[i], static_cast<GLint>(samplerReads_[i]));
  }
}

void EffectUniformTable::PointSamplers(uint32_t boundUnits) {
  for (size_t i = 0; i < kEffectSamplerUnits.size(); ++i) {
    const GLuint own = kEffectSamplerUnits[i].unit;
    const GLuint wanted = (boundUnits & (1u << own)) != 0 ? own : kInputTextureUnit.unit;
    if (samplerReads_[i] == wanted || samplerLocations_[i] < 0) continue;
    glUniform1i(samplerLocations_[i], static_cast<GLint>(wanted));
    samplerReads_[i] = wanted;
  }
}

}  // namespace kivfx
