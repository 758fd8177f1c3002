// The contracts of the "fields" group's pass programs with their texts (see
// QuadPass.h for the form).
#pragma once
#include <array>

#include "framework/gl/PassProgram.h"
#include "framework/passes/PassTexts.h"
#include "framework/passes/QuadPass.h"

namespace kivfx {

// Reads only the frame input on unit 0; FieldGroup::MaskPass sends its four uniforms in this enum
// order.
struct MaskProgram : QuadPass {
  static constexpr const char* kStem = "mask";
  static constexpr const char* kFragment = kMaskFS;
  enum Sampler { kInputTexture, kSamplerCount };
  static constexpr std::array<SamplerUnit, kSamplerCount> kSamplers{{{"inputTexture", 0}}};
  enum Uniform { kMaxUV, kFieldTexel, kMaskMode, kLumaKey, kUniformCount };
  static constexpr std::array<UniformSpec, kUniformCount> kUniforms{
      {{"maxUV"}, {"fieldTexel"}, {"maskMode"}, {"lumaKey"}}};
};

// One program serves both blur passes in FieldGroup: horizontally kDir is (1/kFieldWidth, 0) with
// passIndex 0, and vertically it is (0, fieldTexel.y) with passIndex 1.
struct BlurProgram : QuadPass {
  static constexpr const char* kStem = "blur";
  static constexpr const char* kFragment = kBlurFS;
  enum Sampler { kSrc, kSamplerCount };
  static constexpr std::array<SamplerUnit, kSamplerCount> kSamplers{{{"src", 0}}};
  enum Uniform { kDir, kPassIndex, kUniformCount };
  static constexpr std::array<UniformSpec, kUniformCount> kUniforms{{{"dir"}, {"passIndex"}}};
};

// curTex (unit 0) is the blurred field, and prevTex (unit 1) is the newest mask field before the
// flip that follows the draw.
struct FieldStabProgram : QuadPass {
  static constexpr const char* kStem = "field_stab";
  static constexpr const char* kFragment = kFieldStabFS;
  enum Sampler { kCurTex, kPrevTex, kSamplerCount };
  static constexpr std::array<SamplerUnit, kSamplerCount> kSamplers{{{"curTex", 0}, {"prevTex", 1}}};
  enum Uniform { kAmin, kWarm, kUniformCount };
  static constexpr std::array<UniformSpec, kUniformCount> kUniforms{{{"amin"}, {"warm"}}};
};

// lumaTex is the 32-bit motion luma written by the mask pass, and prevTex is the newest motion
// field.
struct MotionProgram : QuadPass {
  static constexpr const char* kStem = "motion";
  static constexpr const char* kFragment = kMotionFS;
  enum Sampler { kLumaTex, kPrevTex, kSamplerCount };
  static constexpr std::array<SamplerUnit, kSamplerCount> kSamplers{{{"lumaTex", 0}, {"prevTex", 1}}};
  enum Uniform { kFieldTexel, kSens, kDecay, kWarm, kUniformCount };
  static constexpr std::array<UniformSpec, kUniformCount> kUniforms{{{"fieldTexel"}, {"sens"}, {"decay"}, {"warm"}}};
};

// kUniformCount is 0, so kUniforms is an empty array and FieldGroup::PhysDiffPass passes an empty
// uniform list.
struct PhysDiffProgram : QuadPass {
  static constexpr const char* kStem = "phys_diff";
  static constexpr const char* kFragment = kPhysDiffFS;
  enum Sampler { kFieldTex, kPhysVTex, kSamplerCount };
  static constexpr std::array<SamplerUnit, kSamplerCount> kSamplers{{{"fieldTex", 0}, {"physVTex", 1}}};
  enum Uniform { kUniformCount };
  static constexpr std::array<UniformSpec, kUniformCount> kUniforms{};
};

// All four samplers are read from the pictures at the current index of PhysicsPairs and from
// physDiff before the index flips.
struct PhysProgram : QuadPass {
  static constexpr const char* kStem = "phys";
  static constexpr const char* kFragment = kPhysFS;
  enum Sampler { kFieldTex, kPhysTex, kPhysVTex, kDiffTex, kSamplerCount };
  static constexpr std::array<SamplerUnit, kSamplerCount> kSamplers{
      {{"fieldTex", 0}, {"physTex", 1}, {"physVTex", 2}, {"diffTex", 3}}};
  enum Uniform { kFieldTexel, kDt, kWarm, kInertia, kUniformCount };
  static constexpr std::array<UniformSpec, kUniformCount> kUniforms{{{"fieldTexel"}, {"dt"}, {"warm"}, {"inertia"}}};
};

// Reads only the newest physics picture; aspYX comes from the host width and height.
struct InertiaProgram : QuadPass {
  static constexpr const char* kStem = "inertia";
  static constexpr const char* kFragment = kInertiaFS;
  enum Sampler { kPhysTex, kSamplerCount };
  static constexpr std::array<SamplerUnit, kSamplerCount> kSamplers{{{"physTex", 0}}};
  enum Uniform { kAspYX, kUniformCount };
  static constexpr std::array<UniformSpec, kUniformCount> kUniforms{{{"aspYX"}}};
};

}  // namespace kivfx
