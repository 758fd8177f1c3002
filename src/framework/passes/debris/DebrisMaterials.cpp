/*
 * Holds the table of the ten debris materials and the small per-frame arithmetic the debris passes
 * call: mapping the Material option to a table row, the aspect of the stored size, the grid of
 * screen tiles the culling pass covers, the wrapped particle time and the per-frame seed. The
 * option list puts "None" and "Auto" ahead of the rows in table order, so an option above 1 maps
 * to row option - 2. All of it is pure arithmetic with no GL state.
 */
#include "framework/passes/debris/DebrisMaterials.h"

#include <algorithm>
#include <cmath>

namespace kivfx {

// clang-format off
using Sh = DebrisShape;
// Columns follow DebrisMaterial's field order and rows follow DebrisMaterialId, so a row's index
// is its id.
const DebrisMaterial kDebrisMaterials[kDebrisMaterialCount] = {
//  name          mG    mTau  mInherit mPop  mSpin mFlutA mFlutW mStretch mExpand mTwinkle mAdditive mLife mSizeMin mSizeMax mSpawn mDrip mQuant mTurb mShape       mSizeBy mRest mFric mCollide
  {"Fragment",   0.03f, 0.3f,  2.0f,  0.13f, 3.5f, 0.0f,  0.0f,  0.0f,   0.0f,   0.0f,    0.0f,     1.8f, 0.012f,  0.034f,  1.0f,  0.0f, 0.0f,  0.0f, Sh::Shard,    0.3f,  0.25f, 0.4f,  1.0f},
  {"Solid",      4.9f,  2.5f,  1.2f,  0.35f, 6.0f, 0.0f,  0.0f,  0.0f,   0.0f,   0.0f,    0.0f,     2.2f, 0.012f,  0.03f,   1.0f,  0.0f, 0.0f,  0.0f, Sh::Polygon,  1.0f,  0.45f, 0.3f,  1.0f},
  {"Leaf Paper", 4.9f,  0.09f, 1.4f,  0.2f,  1.5f, 0.28f, 5.0f,  0.0f,   0.0f,   0.0f,    0.0f,     3.0f, 0.016f,  0.032f,  1.0f,  0.0f, 0.0f,  0.0f, Sh::Leaf,     0.5f,  0.1f,  0.6f,  1.0f},
  {"Water",      4.9f,  1.5f,  1.3f,  0.45f, 0.0f, 0.0f,  0.0f,  0.12f,  0.0f,   0.0f,    0.0f,     1.4f, 0.004f,  0.012f,  2.2f,  1.0f, 0.0f,  0.0f, Sh::Drop,    -1.0f,  0.05f, 0.25f, 1.0f},
  {"Viscous",    4.9f,  0.9f,  0.9f,  0.15f, 0.0f, 0.0f,  0.0f,  0.25f,  0.0f,   0.0f,    0.0f,     1.6f, 0.008f,  0.022f,  1.0f,  1.0f, 0.0f,  0.0f, Sh::Drop,    -0.5f,  0.0f,  0.9f,  1.0f},
  {"Gas Fire",  -0.9f,  0.45f, 0.8f,  0.1f,  0.8f, 0.0f,  0.0f,  0.0f,   2.2f,   0.0f,    0.5f,     2.0f, 0.02f,   0.045f,  1.2f,  0.0f, 0.0f,  0.25f, Sh::Cloud,    1.0f,  0.0f,  0.05f, 1.0f},
  {"Light",      0.0f,  0.35f, 0.7f,  0.08f, 0.0f, 0.0f,  0.0f,  0.0f,   0.0f,   1.0f,    1.0f,     1.0f, 0.006f,  0.016f,  1.6f,  0.0f, 0.0f,  0.05f, Sh::Light,    0.0f,  0.0f,  0.0f,  0.0f},
  {"Sparks",     2.2f,  0.7f,  1.6f,  0.3f,  0.0f, 0.0f,  0.0f,  0.35f,  0.0f,   0.3f,    1.0f,     0.9f, 0.004f,  0.01f,   2.0f,  0.0f, 0.0f,  0.0f, Sh::Spark,   -0.3f,  0.5f,  0.2f,  1.0f},
  {"Sand Dust",  4.9f,  0.22f, 1.1f,  0.15f, 0.0f, 0.0f,  0.0f,  0.05f,  0.0f,   0.0f,    0.0f,     1.6f, 0.003f,  0.007f,  3.0f,  0.0f, 0.0f,  0.02f, Sh::Grain,    0.0f,  0.2f,  0.5f,  1.0f},
  {"Digital",    3.0f,  0.6f,  1.0f,  0.12f, 0.0f, 0.0f,  0.0f,  0.0f,   0.0f,   0.0f,    0.0f,     1.2f, 0.008f,  0.02f,   1.2f,  0.0f, 1.0f,  0.0f, Sh::Block,    0.5f,  0.3f,  0.3f,  1.0f},
};
// clang-format on

std::vector<std::string> DebrisMaterialOptions() {
  std::vector<std::string> options{"None", "Auto"};
  // Each row's name in table order, so option 2 is row 0 ("Fragment") and option 11 is row 9
  // ("Digital").
  for (const DebrisMaterial& material : kDebrisMaterials) options.emplace_back(material.name);
  return options;
}

int DebrisMaterialRow(int materialOption, int autoMaterial) {
  // Options 0 and 1 both take the effect's auto row; option 5, for example, gives row 3, "Water".
  const int row = materialOption > 1 ? materialOption - 2 : autoMaterial;
  // Clamping keeps a stray option or auto row inside the table: option 20 gives 18, then row 9; a
  // negative auto row gives row 0.
  return std::clamp(row, 0, kDebrisMaterialCount - 1);
}

float DebrisAspect(int width, int height) {
  // A height below 1 would divide by zero, so the default stands until a size is stored.
  return height < 1 ? kDebrisDefaultAspect : static_cast<float>(width) / static_cast<float>(height);
}

PixelSize DebrisCullGrid(PixelSize output) {
  if (output.width < 1 || output.height < 1) return {};
  // In 64 bits: a host may send any size.
  const auto tiles = [](int pixels) {
    // Ceiling division: a 1920 x 1080 output gives 120 x 68 tiles, the last row only 8 pixels
    // tall.
    return static_cast<int>((static_cast<int64_t>(pixels) + kDebrisCullTilePixels - 1) / kDebrisCullTilePixels);
  };
  return {tiles(output.width), tiles(output.height)};
}

float AdvanceParticleTime(float particleTime, float dt) {
  // The sum wraps back into range: 4095.99 + 0.02 gives about 0.01.
  const float t = std::fmod(particleTime + dt, kDebrisTimeWrap);
  // fmod keeps the sign of a negative sum; a non-finite one starts over.
  if (!std::isfinite(t)) return 0.0f;
  return t < 0.0f ? t + kDebrisTimeWrap : t;
}

// The seed repeats every 9973 frames; counter 1 gives 1.61803 and counter 2 gives 2.23606.
float DebrisSeed(uint32_t frameCounter) { return static_cast<float>(frameCounter % 9973u) * 0.61803f + 1.0f; }

}  // namespace kivfx
