// The contracts of the "stab" group's pass programs with their texts (see
// QuadPass.h for the form).
#pragma once
#include <array>

#include "framework/gl/PassProgram.h"
#include "framework/passes/PassTexts.h"
#include "framework/passes/QuadPass.h"

namespace kivfx {

// Unit 0 takes the host's input and unit 1 the previous stabilised picture.
struct StabProgram : QuadPass {
  static constexpr const char* kStem = "stab";
  static constexpr const char* kFragment = kStabFS;
  enum Sampler { kInputTexture, kPrevTex, kSamplerCount };
  // Each entry sits at its Sampler enum value, and kSamplerCount sizes the array, so a new sampler
  // needs an enum entry before the count and an array entry in the same place.
  static constexpr std::array<SamplerUnit, kSamplerCount> kSamplers{{{"inputTexture", 0}, {"prevTex", 1}}};
  enum Uniform { kAmin, kWarm, kUniformCount };
  static constexpr std::array<UniformSpec, kUniformCount> kUniforms{{{"amin"}, {"warm"}}};
};

// Units 0 to 2 take the newest stabilised picture, the previous one and the previous trail.
struct RevealProgram : QuadPass {
  static constexpr const char* kStem = "reveal";
  static constexpr const char* kFragment = kRevealFS;
  enum Sampler { kCurTex, kPrevTex, kHistTex, kSamplerCount };
  static constexpr std::array<SamplerUnit, kSamplerCount> kSamplers{{{"curTex", 0}, {"prevTex", 1}, {"histTex", 2}}};
  // kTexel carries two floats, x and y, as RevealPass sends them.
  enum Uniform { kTexel, kThr, kDecay, kWarm, kUniformCount };
  static constexpr std::array<UniformSpec, kUniformCount> kUniforms{{{"texel"}, {"thr"}, {"decay"}, {"warm"}}};
};

}  // namespace kivfx
