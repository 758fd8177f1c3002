// The per-frame arithmetic of the frame pipeline: sizes, the render scale,
// smoothing and decay factors, thresholds. Pure functions of their arguments;
// no GL, no state (what the groups keep from frame to frame is in
// GroupHistory.h).
//
// Parameters arrive as the pipeline's lookup found them: std::nullopt when the
// effect has no such parameter. The fallback of each parameter stands here,
// once. A value that is not a finite number counts as missing: hosts may send
// any float, and NaN or infinity must never reach a uniform.
#pragma once
#include <cstdint>
#include <optional>

namespace kivfx {

struct Float2 {
  float x = 0.0f;
  float y = 0.0f;
};

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize& other) const { return width == other.width && height == other.height; }
  bool operator!=(const PixelSize& other) const { return !(*this == other); }
};

// Fallbacks for parameters the effect does not have.
constexpr float kMaskSourceMissing = 0.0f;
constexpr float kLumaKeyMissing = 0.12f;
constexpr float kEdgeSmoothMissing = 0.8f;
constexpr float kMotionModeMissing = 0.0f;
constexpr float kMotionMissing = 1.0f;
constexpr float kMotionSensMissingInMotionPass = 0.5f;
constexpr float kMotionDecayMissingInMotionPass = 0.9f;
constexpr float kMotionSensMissingInRevealPass = 0.6f;
constexpr float kMotionDecayMissingInRevealPass = 0.92f;
constexpr float kInertiaMissing = 1.0f;
constexpr float kInertiaMaximum = 2.0f;  // the top of the `Inertia` range
constexpr float kDebrisMissing = 0.0f;
constexpr float kMaterialMissing = 0.0f;  // "None"
constexpr float kCollideMissing = 1.0f;
constexpr float kGroundMissing = 1.0f;

// The analysis fields are always this many texels wide.
constexpr int kFieldWidth = 480;
constexpr int kMinimumTargetSide = 16;
// Below this render scale the main pass draws off-screen and is scaled up.
constexpr float kOffscreenScaleLimit = 0.999f;
// Pixel count of 3840 x 2160: "Auto" keeps the effect's own pass at or below it.
constexpr double kAutoScalePixelBudget = 8294400.0;
constexpr double kAutoScaleThreshold = 0.92;
// Outputs above this pixel count low-pass the inertia once at field size.
constexpr double kBigOutputPixels = 4000000.0;
// Below this, Edge_Smooth and Motion count as off.
constexpr float kOffEpsilon = 0.001f;

// Which main program draws: the full one, with every switched feature behind a
// run-time test, or a lean variant with the 3D relief and the motion reveal
// compiled out and one way of the generic inertia (the 9-tap average, or the
// low-passed field of big outputs). Lean only while relief and reveal are off;
// the tests are the program's own (Studio_3D > 0.001; Motion_Mode > 0.5 and
// Motion > 0.001), so both programs draw the same picture. The lean variants
// also read the volume amount as the constant 0, so they draw only while that
// parameter is missing or exactly 0.
enum class MainVariant { Full, LeanTaps, LeanField };
MainVariant ChooseMainVariant(bool make3D, bool motionReveal, std::optional<float> studio3D,
                              std::optional<float> motionMode, std::optional<float> motion,
                              std::optional<float> volume3D, bool bigOutput);

// The parameter's value, or the fallback when it is missing or not finite.
float ParameterOr(std::optional<float> value, float fallback);

// `Inertia` as every pass and program of a frame uses it: inside its range
// 0..kInertiaMaximum (a host may send any value), 1 when missing or not finite.
float InertiaAmount(std::optional<float> inertia);
// A 0..1 amount (Debris, Collide, Ground): `missing` when absent or not
// finite, else within 0..1, so that no piece is flung to infinity.
float UnitAmount(std::optional<float> amount, float missing);

// Nearest integer, halfway cases away from zero. NaN gives 0; values beyond
// the int range saturate.
int NearestInteger(double value);
int NearestInteger(float value);

// An option parameter's value as the index of the selected option.
int OptionIndex(std::optional<float> value, float fallback);

// `Material`, taken as its nearest integer; 0 ("None") when missing.
int MaterialIndex(std::optional<float> material);

// max(16, nearest integer of 480 * max(1, h) / max(1, w)), in double, from the
// viewport the SDK stored at GL initialisation or resize.
int FieldHeight(int64_t storedViewportWidth, int64_t storedViewportHeight);
PixelSize FieldSize(int64_t storedViewportWidth, int64_t storedViewportHeight);

// (1/480, 1/field height).
Float2 FieldTexel(int fieldHeight);

// `Render_Scale`: 1 "Full", 2 "75%", 3 "50%"; 0 "Auto", any other value or a
// missing parameter take the Auto rule on the host viewport w x h.
float RenderScale(std::optional<float> renderScaleParameter, int viewportWidth, int viewportHeight);
float AutoRenderScale(int viewportWidth, int viewportHeight);

// max(16, nearest integer of w * s) by max(16, nearest integer of h * s), in
// single precision.
PixelSize RenderSize(int viewportWidth, int viewportHeight, float renderScale);

// Whether the main pass draws into a scale target instead of the host's.
bool DrawsOffscreen(float renderScale);

// genericInertia and W * H > 4,000,000.
bool BigOutput(bool genericInertia, PixelSize renderSize);

// The input's hardware size, each side at least 1, limited to the render size
// when the render scale is below 0.999.
PixelSize StabilisedInputSize(uint32_t hardwareWidth, uint32_t hardwareHeight, float renderScale,
                              PixelSize renderSize);

// `Scope` "Full Frame" (below 0.5). A missing `Scope` counts as "Person".
bool ScopeIsFullFrame(std::optional<float> scope);

// `Mask_Source` (0 when missing), replaced by 2 for a full-frame `Scope`.
float MaskMode(std::optional<float> maskSource, std::optional<float> scope);

// r = (0.9 * Edge_Smooth)^(60 * frame step), within 0..1.
float SmoothingRetention(std::optional<float> edgeSmooth, float frameStep);
// amin of the input stabilisation pass: 1 - r.
float StabilisationAmin(float retention);
// amin of the field smoothing pass: 1 - r, or 1 when Edge_Smooth is off.
float FieldSmoothingAmin(std::optional<float> edgeSmooth, float retention);

// motionReveal and Motion_Mode > 0.5 and Motion > 0.001.
bool RevealDue(bool motionReveal, std::optional<float> motionMode, std::optional<float> motion);

// decay = d^(60 * frame step), d = Motion_Decay clamped to 0..0.999.
float MotionDecay(std::optional<float> motionDecay, float frameStep, float fallback);
float MotionFieldDecay(std::optional<float> motionDecay, float frameStep);  // fallback 0.9
float RevealDecay(std::optional<float> motionDecay, float frameStep);       // fallback 0.92

// Motion field pass `sens`: Motion_Sens, 0.5 when missing.
float MotionSens(std::optional<float> motionSens);
// Reveal pass `thr`: 0.14 - 0.11 * Motion_Sens, 0.6 when missing.
float RevealThreshold(std::optional<float> motionSens);

// Inertia low-pass `aspYX`: h / max(1, w) of the host viewport.
float AspectYX(int viewportWidth, int viewportHeight);

// (width / hardware width, height / hardware height) of the input. A zero
// hardware side counts as unpadded (1.0) rather than dividing by zero.
Float2 MaxUV(uint32_t width, uint32_t height, uint32_t hardwareWidth, uint32_t hardwareHeight);

}  // namespace kivfx
