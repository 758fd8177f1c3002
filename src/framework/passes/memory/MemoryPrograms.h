// The contracts of the "hist" group's pass programs with their texts (see
// QuadPass.h for the form).
#pragma once
#include <array>

#include "framework/gl/PassProgram.h"
#include "framework/passes/PassTexts.h"
#include "framework/passes/QuadPass.h"

namespace kivfx {

struct EchoCopyProgram : QuadPass {
  static constexpr const char* kStem = "echo_copy";
  static constexpr const char* kFragment = kEchoCopyFS;
  enum Sampler { kInputTexture, kSamplerCount };
  static constexpr std::array<SamplerUnit, kSamplerCount> kSamplers{{{"inputTexture", 0}}};
  enum Uniform { kMaxUV, kUniformCount };
  static constexpr std::array<UniformSpec, kUniformCount> kUniforms{{{"maxUV"}}};
};

}  // namespace kivfx
