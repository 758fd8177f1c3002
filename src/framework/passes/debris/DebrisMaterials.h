// The debris materials and the per-frame arithmetic of the debris passes.
// Pure data and pure functions; no GL.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/FrameMath.h"

namespace kivfx {

// The shape a material's pieces are drawn in (the drawing program's
// kShape... constants); a value outside the list draws a block.
enum class DebrisShape : int { Shard, Polygon, Leaf, Drop, Cloud, Light, Spark, Grain, Block };

// One material: the physics constants and the drawn shape of its pieces.
// Lengths in frame heights or uv units, times in seconds.
struct DebrisMaterial {
  const char* name;  // as the `Material` option shows it
  float mG;          // gravity; positive falls, negative rises, 0 <= mG < 0.5 floats (small random gravity)
  float mTau;        // drag time constant of a mid-sized piece
  float mInherit;    // share of the body's velocity a piece takes with it
  float mPop;        // outward pop from the outline, and the throw towards or away from the camera
  float mSpin;       // spin and tilt rate at spawn
  float mFlutA;      // flutter amplitude
  float mFlutW;      // flutter angular frequency
  float mStretch;    // how much speed stretches a piece along its motion
  float mExpand;     // growth over the life of a piece
  float mTwinkle;    // brightness flicker
  float mAdditive;   // share of the light added as glow
  float mLife;       // base life time
  float mSizeMin;    // size range (half-extent)
  float mSizeMax;
  float mSpawn;      // spawn-rate factor
  float mDrip;       // above 0: slow, down-facing parts of the outline drip
  float mQuant;      // above 0.5: pieces snap to a grid of their own size
  float mTurb;       // random velocity jitter per frame
  DebrisShape mShape;  // drawn shape
  float mSizeBy;     // how violence sets the size: + bigger, - smaller, 0 not at all
  float mRest;       // restitution of bounces
  float mFric;       // friction of bounces and on the floor
  float mCollide;    // collision strength, times the `Collide` parameter
};

// The materials by name, in the order of the table and of the `Material`
// option from its third entry on. An effect names its "Auto" material by these.
enum class DebrisMaterialId : int {
  Fragment,
  Solid,
  LeafPaper,
  Water,
  Viscous,
  GasFire,
  Light,
  Sparks,
  SandDust,
  Digital,
  Count
};

constexpr int kDebrisMaterialCount = static_cast<int>(DebrisMaterialId::Count);
extern const DebrisMaterial kDebrisMaterials[kDebrisMaterialCount];

// Pieces, their state textures (one texel per piece) and their atlas tiles.
// The debris programs share these numbers in debris_common.glsl, which a test
// checks against them.
constexpr int kDebrisPieces = 96;
constexpr int kDebrisStages = 4;
constexpr int kDebrisAtlasColumns = 12;
constexpr int kDebrisAtlasRows = 8;
constexpr int kDebrisTileSize = 32;
constexpr int kDebrisAtlasWidth = kDebrisAtlasColumns * kDebrisTileSize;  // 384
constexpr int kDebrisAtlasHeight = kDebrisAtlasRows * kDebrisTileSize;    // 256
// The drawing pass reads the pieces listed for its screen tile: squares of
// this many output pixels, the last row and column cut short.
constexpr int kDebrisCullTilePixels = 16;
// The tile list holds this many pieces per channel: whole numbers below 2^24,
// which a 32-bit float holds exactly.
constexpr int kDebrisPiecesPerTileChannel = 24;
// The room the pieces fly in: the camera's distance from the picture and the
// floor's height, in frame heights.
constexpr float kDebrisCamera = 2.0f;
constexpr float kDebrisFloor = 0.03f;
// The particle time wraps here, so that float precision stays good.
constexpr float kDebrisTimeWrap = 4096.0f;
// The aspect used before any size is known.
constexpr float kDebrisDefaultAspect = 1.7778f;

// `Material` option value: 0 "None", 1 "Auto", 2..11 the rows in order.
constexpr int kMaterialNone = 0;
constexpr int kMaterialAuto = 1;

// The `Material` option's texts: "None", "Auto", then each row's name.
std::vector<std::string> DebrisMaterialOptions();

// The material row for the option value taken as its nearest integer: m - 2
// for m > 1, else the effect's autoMaterial; clamped to 0..9.
int DebrisMaterialRow(int materialOption, int autoMaterial);

// W / H of the stored size, or 1.7778 while H is below 1.
float DebrisAspect(int width, int height);

// Screen tiles over an output of `output` pixels (rounded up); 0 x 0 for an
// empty output.
PixelSize DebrisCullGrid(PixelSize output);

// The particle time advanced by dt, kept within 0..4096.
float AdvanceParticleTime(float particleTime, float dt);

// ((counter mod 9973) * 0.61803) + 1, with the counter after this frame's increment.
float DebrisSeed(uint32_t frameCounter);

}  // namespace kivfx
