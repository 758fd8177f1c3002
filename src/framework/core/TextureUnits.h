// The texture units of an assembled effect program: which unit each sampler of
// the uniform contract (shaderlib/common.glsl, wrapper_main.glsl) is bound to.
// This table is the one place the numbers stand; the main pass binds through
// it, and a GL test checks that every sampler the programs declare is in it
// and gets its unit. Units 2, 7, 13 and 14 are free.
#pragma once
#include <GL/glew.h>

#include <array>

namespace kivfx {

struct SamplerUnit {
  const char* sampler;  // the GLSL uniform name
  GLuint unit;
};

inline constexpr SamplerUnit kInputTextureUnit{"inputTexture", 0};
inline constexpr SamplerUnit kMaskFieldUnit{"maskField", 1};
inline constexpr SamplerUnit kMotionFieldUnit{"motionField", 3};
inline constexpr SamplerUnit kPreTexUnit{"preTex", 4};
inline constexpr SamplerUnit kPhysFieldUnit{"physField", 5};
inline constexpr SamplerUnit kRevealFieldUnit{"revealField", 6};
inline constexpr SamplerUnit kStateTexUnit{"stateTex", 8};
inline constexpr std::array<SamplerUnit, 4> kEchoTexUnits{
    {{"echoTex0", 9}, {"echoTex1", 10}, {"echoTex2", 11}, {"echoTex3", 12}}};
inline constexpr SamplerUnit kInertiaFieldUnit{"inertiaField", 15};

// Every row above, in unit order.
inline constexpr std::array<SamplerUnit, 12> kEffectSamplerUnits{
    {kInputTextureUnit, kMaskFieldUnit, kMotionFieldUnit, kPreTexUnit, kPhysFieldUnit, kRevealFieldUnit,
     kStateTexUnit, kEchoTexUnits[0], kEchoTexUnits[1], kEchoTexUnits[2], kEchoTexUnits[3], kInertiaFieldUnit}};

// Units a pass binds at most: one past the highest unit of the table.
inline constexpr size_t kMaxPassInputs = 16;

}  // namespace kivfx
