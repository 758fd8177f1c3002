// The contracts of the five debris programs with their texts (see
// QuadPass.h for the form). The culling and the drawing share the piece
// placement (debris_placement.glsl) and so its uniforms.
#pragma once
#include <array>

#include "framework/gl/PassProgram.h"
#include "framework/passes/PassTexts.h"
#include "framework/passes/QuadPass.h"

namespace kivfx {

// Sampler enum values index kSamplers and also equal each texture unit: kS3Tex is 7 because it was
// appended after kMotionTex, so a new sampler has to go in the same position in the enum and in
// the list.
struct DebrisSimProgram : QuadPass {
  static constexpr const char* kStem = "debris_sim";
  static constexpr const char* kFragment = kDebrisSimFS;
  enum Sampler { kFxTex, kS0Tex, kS1Tex, kS2Tex, kPhysTex, kFieldTex, kMotionTex, kS3Tex, kSamplerCount };
  // kSamplerCount fixes the array size. An extra entry fails to compile, but a missing one still
  // compiles as an empty element, so the count does not catch a dropped line.
  static constexpr std::array<SamplerUnit, kSamplerCount> kSamplers{{{"fxTex", 0},
                                                                     {"s0Tex", 1},
                                                                     {"s1Tex", 2},
                                                                     {"s2Tex", 3},
                                                                     {"physTex", 4},
                                                                     {"fieldTex", 5},
                                                                     {"motionTex", 6},
                                                                     {"s3Tex", 7}}};
  // Position in this enum is the index into kUniforms. For example, kMFloor is 21 and pairs with
  // the 22nd string, "mFloor". Reordering one list without the other sends values to the wrong
  // names.
  enum Uniform {
    kUseMotion, kDt, kAmount, kInertia, kSeed, kAspect, kMG, kMTau, kMInherit, kMPop, kMSpin, kMLife, kMSizeMin,
    kMSizeMax, kMSpawn, kMDrip, kMTurb, kMSizeBy, kMRest, kMFric, kMCollide, kMFloor, kUniformCount
  };
  static constexpr std::array<UniformSpec, kUniformCount> kUniforms{
      {{"useMotion"}, {"dt"},     {"amount"}, {"inertia"},  {"seed"},     {"aspect"}, {"mG"},    {"mTau"},
       {"mInherit"},  {"mPop"},   {"mSpin"},  {"mLife"},    {"mSizeMin"}, {"mSizeMax"}, {"mSpawn"}, {"mDrip"},
       {"mTurb"},     {"mSizeBy"}, {"mRest"}, {"mFric"},    {"mCollide"}, {"mFloor"}}};
};

// Four samplers on units 0 to 3 and a single uniform; "s0Tex" sits on unit 2 here but on unit 1 in
// DebrisSimProgram, because each program numbers its units on its own.
struct DebrisAtlasProgram : QuadPass {
  static constexpr const char* kStem = "debris_atlas";
  static constexpr const char* kFragment = kDebrisAtlasFS;
  enum Sampler { kFxTex, kPrevAtlas, kS0Tex, kS2Tex, kSamplerCount };
  static constexpr std::array<SamplerUnit, kSamplerCount> kSamplers{
      {{"fxTex", 0}, {"prevAtlas", 1}, {"s0Tex", 2}, {"s2Tex", 3}}};
  enum Uniform { kAspect, kUniformCount };
  static constexpr std::array<UniformSpec, kUniformCount> kUniforms{{{"aspect"}}};
};

// The four state samplers take units 0 to 3 here, with no fxTex ahead of them.
struct DebrisCullProgram : QuadPass {
  static constexpr const char* kStem = "debris_cull";
  static constexpr const char* kFragment = kDebrisCullFS;
  enum Sampler { kS0Tex, kS1Tex, kS2Tex, kS3Tex, kSamplerCount };
  static constexpr std::array<SamplerUnit, kSamplerCount> kSamplers{
      {{"s0Tex", 0}, {"s1Tex", 1}, {"s2Tex", 2}, {"s3Tex", 3}}};
  // The placement names shared with DebrisDrawProgram have different enum values in each program:
  // kMShape is 4 here and 9 there, so an enum from one program must never index the other's table.
  enum Uniform {
    kAspect, kOutputSize, kTilePixels, kLastDt, kMShape, kMStretch, kMExpand, kMFlutA, kMFlutW, kMTwinkle, kMQuant,
    kUniformCount
  };
  static constexpr std::array<UniformSpec, kUniformCount> kUniforms{
      {{"aspect"}, {"outputSize"}, {"tilePixels"}, {"lastDt"}, {"mShape"}, {"mStretch"}, {"mExpand"}, {"mFlutA"},
       {"mFlutW"}, {"mTwinkle"}, {"mQuant"}}};
};

// Drawn over the listed screen tiles (kDebrisTilesVS), not the full-screen quad.
struct DebrisDrawProgram {
  // Not a QuadPass; it alone names its own vertex text, kVertex.
  static constexpr const char* kStem = "debris_draw";
  static constexpr const char* kVertex = kDebrisTilesVS;
  static constexpr const char* kFragment = kDebrisDrawFS;
  // Seven samplers on units 0 to 6; tileTex is last, on unit 6.
  enum Sampler { kFxTex, kAtlasTex, kS0Tex, kS1Tex, kS2Tex, kS3Tex, kTileTex, kSamplerCount };
  static constexpr std::array<SamplerUnit, kSamplerCount> kSamplers{{{"fxTex", 0},
                                                                     {"atlasTex", 1},
                                                                     {"s0Tex", 2},
                                                                     {"s1Tex", 3},
                                                                     {"s2Tex", 4},
                                                                     {"s3Tex", 5},
                                                                     {"tileTex", 6}}};
  // Sixteen uniforms: the placement block starts at kOutputSize (6), after the draw-only kPtime,
  // kMLife, kMAdditive, kTileGrid and kOutputOrigin.
  enum Uniform {
    kAspect, kPtime, kMLife, kMAdditive, kTileGrid, kOutputOrigin, kOutputSize, kTilePixels, kLastDt, kMShape,
    kMStretch, kMExpand, kMFlutA, kMFlutW, kMTwinkle, kMQuant, kUniformCount
  };
  static constexpr std::array<UniformSpec, kUniformCount> kUniforms{
      {{"aspect"}, {"ptime"}, {"mLife"}, {"mAdditive"}, {"tileGrid"}, {"outputOrigin"}, {"outputSize"},
       {"tilePixels"}, {"lastDt"}, {"mShape"}, {"mStretch"}, {"mExpand"}, {"mFlutA"}, {"mFlutW"}, {"mTwinkle"},
       {"mQuant"}}};
};

// One sampler on unit 0 and two uniforms, outputOrigin and outputSize.
struct DebrisPlainProgram : QuadPass {
  static constexpr const char* kStem = "debris_plain";
  static constexpr const char* kFragment = kDebrisPlainFS;
  enum Sampler { kFxTex, kSamplerCount };
  static constexpr std::array<SamplerUnit, kSamplerCount> kSamplers{{{"fxTex", 0}}};
  enum Uniform { kOutputOrigin, kOutputSize, kUniformCount };
  static constexpr std::array<UniformSpec, kUniformCount> kUniforms{{{"outputOrigin"}, {"outputSize"}}};
};

}  // namespace kivfx
