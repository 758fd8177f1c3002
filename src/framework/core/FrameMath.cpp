/*
 * Turns host parameter values and viewport sizes into one frame's sizes, scales, factors and
 * thresholds. Each parameter goes through ParameterOr first, so a missing or non-finite value
 * becomes its fallback before any clamp. Rounding goes through NearestInteger, which saturates
 * instead of overflowing. PerSecond converts per-frame factors to the frame step.
 */
#include "framework/core/FrameMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kivfx {
namespace {

constexpr float kMaxDecayBase = 0.999f;
constexpr float kStepsPerSecond = 60.0f;  // factors are tuned per frame at 60 fps

// Raises a per-frame factor (0..1) to the frame step so that it holds per
// second. The result stays a factor in 0..1, never NaN.
float PerSecond(float perFrameFactor, float frameStep) {
  // Example: a factor of 0.9 at a 1/30 s step gives 0.9^2 = 0.81, and at 1/60 s it stays 0.9. A
  // step of 0 gives 1. A negative base with a fractional exponent yields NaN, which becomes 0.
  const float f = std::pow(perFrameFactor, kStepsPerSecond * frameStep);
  return std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
}

}  // namespace

float ParameterOr(std::optional<float> value, float fallback) {
  return value && std::isfinite(*value) ? *value : fallback;
}

int NearestInteger(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);  // halfway cases away from zero
  // The comparison happens in double before the cast, because converting an out-of-range double to
  // int is undefined. For example, 3e9 gives INT_MAX.
  if (rounded >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (rounded <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(rounded);
}

int NearestInteger(float value) {
  // std::round on the float itself: a float product is rounded as a float.
  return NearestInteger(static_cast<double>(std::round(value)));
}

float InertiaAmount(std::optional<float> inertia) {
  return std::clamp(ParameterOr(inertia, kInertiaMissing), 0.0f, kInertiaMaximum);
}

float UnitAmount(std::optional<float> amount, float missing) {
  return std::clamp(ParameterOr(amount, missing), 0.0f, 1.0f);
}

int OptionIndex(std::optional<float> value, float fallback) { return NearestInteger(ParameterOr(value, fallback)); }

int MaterialIndex(std::optional<float> material) { return OptionIndex(material, kMaterialMissing); }

int FieldHeight(int64_t storedViewportWidth, int64_t storedViewportHeight) {
  // Zero or negative stored sides count as 1. Example: 1920 x 1080 gives 480 * 1080 / 1920 = 270.
  // 10000 x 100 gives 4.8, which rounds to 5 and is then raised to 16.
  const double w = static_cast<double>(std::max<int64_t>(1, storedViewportWidth));
  const double h = static_cast<double>(std::max<int64_t>(1, storedViewportHeight));
  return std::max(kMinimumTargetSide, NearestInteger(kFieldWidth * h / w));
}

PixelSize FieldSize(int64_t storedViewportWidth, int64_t storedViewportHeight) {
  return {kFieldWidth, FieldHeight(storedViewportWidth, storedViewportHeight)};
}

Float2 FieldTexel(int fieldHeight) {
  return {1.0f / static_cast<float>(kFieldWidth), 1.0f / static_cast<float>(std::max(1, fieldHeight))};
}

float AutoRenderScale(int viewportWidth, int viewportHeight) {
  const double pixels = static_cast<double>(viewportWidth) * static_cast<double>(viewportHeight);
  if (!(pixels > 1.0)) return 1.0f;
  const double a = std::sqrt(kAutoScalePixelBudget / pixels);
  // Scales down only when that saves more than 8%. For example, 7680 x 4320 gives sqrt(8294400 /
  // 33177600) = 0.5, while 4096 x 2304 gives about 0.94 and stays at 1.
  return static_cast<float>(a < kAutoScaleThreshold ? a : 1.0);
}

float RenderScale(std::optional<float> renderScaleParameter, int viewportWidth, int viewportHeight) {
  // A missing parameter and "Auto" (0) share the Auto rule.
  switch (OptionIndex(renderScaleParameter, 0.0f)) {
    case 1:  // "Full"
      return 1.0f;
    case 2:  // "75%"
      return 0.75f;
    case 3:  // "50%"
      return 0.5f;
    default:
      return AutoRenderScale(viewportWidth, viewportHeight);
  }
}

PixelSize RenderSize(int viewportWidth, int viewportHeight, float renderScale) {
  const float w = static_cast<float>(viewportWidth) * renderScale;
  const float h = static_cast<float>(viewportHeight) * renderScale;
  // Each side is rounded in float and then raised to 16. For example, 1920 x 1080 at 0.75 gives
  // 1440 x 810, and 20 x 20 at 0.5 gives 10, raised to 16.
  return {std::max(kMinimumTargetSide, NearestInteger(w)), std::max(kMinimumTargetSide, NearestInteger(h))};
}

MainVariant ChooseMainVariant(bool make3D, bool motionReveal, std::optional<float> studio3D,
                              std::optional<float> motionMode, std::optional<float> motion,
                              std::optional<float> volume3D, bool bigOutput) {
  // Written as the program's tests: a NaN fails them as it does in GLSL.
  const auto above = [](std::optional<float> value, float limit) { return value && *value > limit; };
  const bool relief = make3D && above(studio3D, 0.001f);
  const bool reveal = motionReveal && above(motionMode, 0.5f) && above(motion, 0.001f);
  // Only the value the lean program compiles in (+0, not -0); any other,
  // NaN included, is drawn by the program that reads it.
  const bool volume = volume3D && !(*volume3D == 0.0f && !std::signbit(*volume3D));
  if (relief || reveal || volume) return MainVariant::Full;
  return bigOutput ? MainVariant::LeanField : MainVariant::LeanTaps;
}

bool DrawsOffscreen(float renderScale) { return renderScale < kOffscreenScaleLimit; }

bool BigOutput(bool genericInertia, PixelSize renderSize) {
  // The product is taken in double so that large sizes cannot overflow int. For example, 2560 x
  // 1600 = 4,096,000 counts as big, while 1920 x 1080 does not.
  return genericInertia &&
         static_cast<double>(renderSize.width) * static_cast<double>(renderSize.height) > kBigOutputPixels;
}

PixelSize StabilisedInputSize(uint32_t hardwareWidth, uint32_t hardwareHeight, float renderScale,
                              PixelSize renderSize) {
  constexpr uint32_t kIntMax = static_cast<uint32_t>(std::numeric_limits<int>::max());
  PixelSize size{static_cast<int>(std::clamp<uint32_t>(hardwareWidth, 1, kIntMax)),
                 static_cast<int>(std::clamp<uint32_t>(hardwareHeight, 1, kIntMax))};
  if (DrawsOffscreen(renderScale)) {
    size.width = std::min(size.width, renderSize.width);
    size.height = std::min(size.height, renderSize.height);
  }
  return size;
}

bool ScopeIsFullFrame(std::optional<float> scope) {
  // A value that is not finite counts as "Person", like a missing Scope, both
  // here and in the "stab" decision.
  return scope && std::isfinite(*scope) && *scope < 0.5f;
}

float MaskMode(std::optional<float> maskSource, std::optional<float> scope) {
  if (ScopeIsFullFrame(scope)) return 2.0f;
  return ParameterOr(maskSource, kMaskSourceMissing);
}

float SmoothingRetention(std::optional<float> edgeSmooth, float frameStep) {
  // Host floats are unchecked: keep the base in 0..1 so r is a retention.
  const float base = std::clamp(0.9f * ParameterOr(edgeSmooth, kEdgeSmoothMissing), 0.0f, 1.0f);
  // Example: Edge_Smooth 0.8 gives a base of 0.72. At 1/60 s r = 0.72, and at 1/30 s r = 0.72^2 =
  // 0.5184.
  return PerSecond(base, frameStep);
}

float StabilisationAmin(float retention) { return 1.0f - retention; }

float FieldSmoothingAmin(std::optional<float> edgeSmooth, float retention) {
  // A missing or non-finite Edge_Smooth takes 0.8 and so uses 1 - r. Only a value at or below
  // 0.001 gives 1.
  return ParameterOr(edgeSmooth, kEdgeSmoothMissing) > kOffEpsilon ? 1.0f - retention : 1.0f;
}

bool RevealDue(bool motionReveal, std::optional<float> motionMode, std::optional<float> motion) {
  // A missing Motion_Mode counts as 0, so the reveal is never due for an effect without that
  // parameter. A missing Motion counts as 1.
  return motionReveal && ParameterOr(motionMode, kMotionModeMissing) > 0.5f &&
         ParameterOr(motion, kMotionMissing) > kOffEpsilon;
}

float MotionDecay(std::optional<float> motionDecay, float frameStep, float fallback) {
  // The cap of 0.999 keeps the base below 1, so for a positive step the decay stays below 1. A
  // missing value takes the pass's own fallback.
  const float d = std::clamp(ParameterOr(motionDecay, fallback), 0.0f, kMaxDecayBase);
  return PerSecond(d, frameStep);
}

float MotionFieldDecay(std::optional<float> motionDecay, float frameStep) {
  return MotionDecay(motionDecay, frameStep, kMotionDecayMissingInMotionPass);
}

float RevealDecay(std::optional<float> motionDecay, float frameStep) {
  return MotionDecay(motionDecay, frameStep, kMotionDecayMissingInRevealPass);
}

float MotionSens(std::optional<float> motionSens) { return ParameterOr(motionSens, kMotionSensMissingInMotionPass); }

float RevealThreshold(std::optional<float> motionSens) {
  // Not clamped: Motion_Sens 0.6 gives 0.074, 1 gives 0.03 and 0 gives 0.14. A value above about
  // 1.27 gives a negative threshold.
  return 0.14f - 0.11f * ParameterOr(motionSens, kMotionSensMissingInRevealPass);
}

float AspectYX(int viewportWidth, int viewportHeight) {
  return static_cast<float>(viewportHeight) / static_cast<float>(std::max(1, viewportWidth));
}

Float2 MaxUV(uint32_t width, uint32_t height, uint32_t hardwareWidth, uint32_t hardwareHeight) {
  const auto ratio = [](uint32_t visible, uint32_t hardware) {
    // Example: 1920 visible texels in a 2048-texel hardware row give 0.9375.
    return hardware == 0 ? 1.0f : static_cast<float>(visible) / static_cast<float>(hardware);
  };
  return {ratio(width, hardwareWidth), ratio(height, hardwareHeight)};
}

}  // namespace kivfx
