// The parameters the frame pipeline reads, each resolved once when the effect
// has made its parameter list, so that no frame looks a parameter up by name.
// Most are the framework's own; Volume_3D, Motion_Sens, Motion_Decay and Delay
// are read when the effect has them.
#pragma once
#include <array>
#include <cstddef>

namespace kivfx {

enum class FrameworkParam : std::size_t {
  Scope,
  MaskSource,
  LumaKey,
  RenderScale,
  EdgeSmooth,
  MotionMode,
  Motion,
  MotionSens,
  MotionDecay,
  Inertia,
  Studio3D,
  Volume3D,
  Debris,
  Material,
  Collide,
  Ground,
  Delay,
  Count
};

constexpr std::size_t kFrameworkParamCount = static_cast<std::size_t>(FrameworkParam::Count);

// The host-facing names, in the order of FrameworkParam.
constexpr std::array<const char*, kFrameworkParamCount> kFrameworkParamNames{
    "Scope",  "Mask_Source", "Luma_Key",     "Render_Scale", "Edge_Smooth", "Motion_Mode",
    "Motion", "Motion_Sens", "Motion_Decay", "Inertia",      "Studio_3D",   "Volume_3D",
    "Debris", "Material",    "Collide",      "Ground",       "Delay"};

}  // namespace kivfx
