// The contracts of the "blit" group's pass programs with their texts (see
// QuadPass.h for the form).
#pragma once
#include <array>

#include "framework/gl/PassProgram.h"
#include "framework/passes/PassTexts.h"
#include "framework/passes/QuadPass.h"

namespace kivfx {

struct CopyProgram : QuadPass {
  static constexpr const char* kStem = "copy";
  static constexpr const char* kFragment = kCopyFS;
  enum Sampler { kSrc, kSamplerCount };
  static constexpr std::array<SamplerUnit, kSamplerCount> kSamplers{{{"src", 0}}};
  enum Uniform { kUniformCount };
  static constexpr std::array<UniformSpec, kUniformCount> kUniforms{};
};

}  // namespace kivfx
