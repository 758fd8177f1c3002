#include "framework/gl/PassProgram.h"

#include "platform/Platform.h"

namespace kivfx {

void PassProgramBase::Release() {
  program_.ReleaseProgram();
  missing_.clear();
}

bool PassProgramBase::Compile(const char* vertex, const char* fragment, const char* stem, const SamplerUnit* samplers,
                              size_t samplerCount, const UniformSpec* uniforms, size_t uniformCount,
                              GLint* locations) {
  missing_.clear();
  if (!program_.CompileProgram(vertex, fragment)) return false;
  program_.Label(stem);
  const GLuint id = program_.GetGLID();
  // A sampler keeps its unit for the program's life: set here, never per draw.
  // A program from the cache gets the same units again, from the same text.
  for (size_t i = 0; i < samplerCount; ++i) {
    const GLint location = glGetUniformLocation(id, samplers[i].sampler);
    if (location < 0) missing_.emplace_back(samplers[i].sampler);
    glProgramUniform1i(id, location, static_cast<GLint>(samplers[i].unit));
  }
  for (size_t i = 0; i < uniformCount; ++i) {
    locations[i] = glGetUniformLocation(id, uniforms[i].name);
    if (locations[i] < 0 && uniforms[i].required) missing_.emplace_back(uniforms[i].name);
  }
#ifndef NDEBUG
  for (const std::string& name : missing_)
    platform::DebugOutput(std::string("program ") + stem + " has no uniform " + name + "; its description expects one");
#endif
  return true;
}

}  // namespace kivfx
