// A framework pass program and its contract with its GLSL text, as a type.
// The description names the program's samplers with their texture units and
// its other uniforms, each once:
//
//   struct BlurProgram : QuadPass {   // kVertex: the full-screen quad's text
//     static constexpr const char* kStem = "blur";
//     static constexpr const char* kFragment = kBlurFS;
//     enum Sampler { kSrc, kSamplerCount };
//     static constexpr std::array<SamplerUnit, kSamplerCount> kSamplers{{{"src", 0}}};
//     enum Uniform { kDir, kPassIndex, kUniformCount };
//     static constexpr std::array<UniformSpec, kUniformCount> kUniforms{{{"dir"}, {"passIndex"}}};
//   };
//
// Compiling sets every sampler to its unit and asks every uniform's location
// once; drawing sends values by location (no name is looked up in a frame),
// and a value of one program's enum cannot be sent to another program.
#pragma once
#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "ffgl/FFGLShader.h"
#include "framework/core/TextureUnits.h"

namespace kivfx {

// A uniform of a pass program other than a sampler. `required`: the text
// uses it, so the linked program must keep it; false where the compiler may
// legitimately remove it (a text that uses it only in some variants).
struct UniformSpec {
  const char* name;
  bool required = true;
};

// The parts of a linked program's contract that do not depend on the
// description's type.
class PassProgramBase {
 public:
  PassProgramBase() = default;
  PassProgramBase(const PassProgramBase&) = delete;
  PassProgramBase& operator=(const PassProgramBase&) = delete;

  bool IsReady() const { return program_.IsReady(); }
  GLuint GetGLID() const { return program_.GetGLID(); }
  void Release();

  // Required uniforms and samplers the last linked program lacks, by name
  // (tests; debug builds also log them when the program links).
  const std::vector<std::string>& Missing() const { return missing_; }

 protected:
  // Compiles (or takes from the cache), labels with `stem`, points each
  // sampler at its unit and fills `locations` in description order.
  bool Compile(const char* vertex, const char* fragment, const char* stem, const SamplerUnit* samplers,
               size_t samplerCount, const UniformSpec* uniforms, size_t uniformCount, GLint* locations);

  ffglex::FFGLShader program_;
  std::vector<std::string> missing_;
};

// Compile-time checks of a description: units within the pass input table,
// no unit used twice.
template <class Description>
constexpr bool SamplerUnitsAreDistinct() {
  const auto& samplers = Description::kSamplers;
  for (size_t i = 0; i < samplers.size(); ++i) {
    if (samplers[i].unit >= kMaxPassInputs) return false;
    for (size_t j = i + 1; j < samplers.size(); ++j)
      if (samplers[i].unit == samplers[j].unit) return false;
  }
  return true;
}

template <class Description>
class PassProgram : public PassProgramBase {
  // Every description that becomes a program is checked where it is used.
  static_assert(SamplerUnitsAreDistinct<Description>(), "a sampler unit is used twice or lies past kMaxPassInputs");

 public:
  using Uniform = typename Description::Uniform;
  using Sampler = typename Description::Sampler;
  static constexpr size_t kUniformCount = Description::kUniformCount;

  // The description's own texts.
  bool Compile() { return Compile(Description::kVertex, Description::kFragment); }
  bool Compile(const char* vertex, const char* fragment) {
    locations_.fill(-1);
    return PassProgramBase::Compile(vertex, fragment, Description::kStem, Description::kSamplers.data(),
                                    Description::kSamplers.size(), Description::kUniforms.data(), kUniformCount,
                                    locations_.data());
  }

  static constexpr GLuint Unit(Sampler sampler) { return Description::kSamplers[sampler].unit; }
  // -1 for a uniform the linked program does not have (setting it does nothing).
  GLint Location(Uniform uniform) const { return locations_[uniform]; }

  // Values for the program bound now (DrawPass binds it first): glUniform
  // skips the look-up of the program object that glProgramUniform makes.
  void Set(Uniform uniform, GLfloat x) const { glUniform1f(locations_[uniform], x); }
  void Set(Uniform uniform, GLfloat x, GLfloat y) const { glUniform2f(locations_[uniform], x, y); }
  void Set(Uniform uniform, GLint value) const { glUniform1i(locations_[uniform], value); }

 private:
  std::array<GLint, kUniformCount == 0 ? 1 : kUniformCount> locations_{};
};

}  // namespace kivfx
