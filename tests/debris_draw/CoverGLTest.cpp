// The cover of one piece: the screen tiles the culling pass lists for it.
// It is tight: a piece is listed only where its shape, its end-of-life blob
// and its fade can still leave mass, not over the whole cut-off that bounds
// every material alike (for a young cloud of Gas Fire 5.44 sizes). That it
// is never smaller than what the drawing touches is shown by the culled
// drawing equalling the drawing of every piece (DebrisDrawGLTest).
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GLProbe.h"
#include "GLTest.h"
#include "framework/passes/debris/DebrisMaterials.h"
#include "framework/passes/PassTexts.h"

namespace {

using kivfx::DebrisMaterial;
using kivfx::kDebrisPieces;

// A square output, aspect 1, so that one size is the same number of pixels
// across and up: 16 x 16 tiles of 16 pixels.
constexpr int kOutput = 256;
constexpr int kTilePixels = kivfx::kDebrisCullTilePixels;
constexpr int kTiles = kOutput / kTilePixels;
// The piece's size (half-extent): 16 pixels, centred on the frame centre,
// which perspective does not move, at the corner of four tiles.
constexpr float kSize = 16.0f / kOutput;
constexpr float kCentre = kOutput / 2.0f;

const DebrisMaterial& Row(const char* name) {
  for (const DebrisMaterial& m : kivfx::kDebrisMaterials)
    if (std::string(m.name) == name) return m;
  ADD_FAILURE() << "no material " << name;
  return kivfx::kDebrisMaterials[0];
}

class CoverGLTest : public kivtest::GLTest {
 protected:
  // Per tile: whether the culling pass lists piece 0, a still piece of the
  // material at the frame centre with this life, every other piece dead.
  std::vector<bool> Listed(const DebrisMaterial& m, float life) {
    const kivtest::ProbeProgram cull(kQuadVS, kDebrisCullFS);
    EXPECT_TRUE(cull.valid()) << cull.log();
    std::vector<float> stages[4];
    for (std::vector<float>& stage : stages) stage.assign(kDebrisPieces * 4, 0.0f);
    stages[0][0] = 0.5f;  // pos
    stages[0][1] = 0.5f;
    stages[1][0] = life;
    stages[2][0] = kSize;
    stages[2][1] = 10.0f;  // phase seed
    stages[2][3] = 1.0f;   // life scale
    const kivtest::ProbeTexture s0(kDebrisPieces, 1, stages[0]), s1(kDebrisPieces, 1, stages[1]),
        s2(kDebrisPieces, 1, stages[2]), s3(kDebrisPieces, 1, stages[3]);
    const kivtest::ProbeTarget tiles(kTiles, kTiles);  // made before the binds below: it binds unit 0
    const GLuint id = cull.id();
    const char* const samplers[] = {"s0Tex", "s1Tex", "s2Tex", "s3Tex"};
    const GLuint textures[] = {s0.id(), s1.id(), s2.id(), s3.id()};
    for (GLuint unit = 0; unit < 4; ++unit) {
      glProgramUniform1i(id, cull.uniform(samplers[unit]), static_cast<GLint>(unit));
      kivtest::BindTexture(unit, textures[unit]);
    }
    const struct {
      const char* name;
      float value;
    } values[] = {{"aspect", 1.0f},         {"lastDt", 1.0f / 60.0f}, {"mStretch", m.mStretch},
                  {"mExpand", m.mExpand},   {"mFlutA", m.mFlutA},     {"mFlutW", m.mFlutW},
                  {"mTwinkle", m.mTwinkle}, {"mQuant", m.mQuant},     {"tilePixels", float(kTilePixels)}};
    for (const auto& v : values) glProgramUniform1f(id, cull.uniform(v.name), v.value);
    glProgramUniform1i(id, cull.uniform("mShape"), static_cast<GLint>(m.mShape));
    glProgramUniform2f(id, cull.uniform("outputSize"), float(kOutput), float(kOutput));
    kivtest::DrawQuad(cull, tiles);
    kivtest::UnbindTextures(4);
    const std::vector<float> texels = tiles.read();
    std::vector<bool> listed(kTiles * kTiles);
    for (int tile = 0; tile < kTiles * kTiles; ++tile)
      listed[tile] = (static_cast<uint32_t>(texels[tile * 4]) & 1u) != 0;
    return listed;
  }

  // The distance from the piece's centre to the nearest pixel of a tile, in sizes.
  static float SizesAway(int tile) {
    const float x0 = float(tile % kTiles * kTilePixels), y0 = float(tile / kTiles * kTilePixels);
    const float dx = std::max({x0 - kCentre, kCentre - (x0 + kTilePixels), 0.0f});
    const float dy = std::max({y0 - kCentre, kCentre - (y0 + kTilePixels), 0.0f});
    return std::sqrt(dx * dx + dy * dy) / (kSize * kOutput);
  }
};

// Per material and life: the piece is listed in every tile closer than
// `within` sizes (it draws there) and in none farther than `beyond` sizes.
// A tile is a pixel wider on each side in the culling, a size is 16 pixels.
TEST_F(CoverGLTest, APieceIsListedOnlyWhereItsShapeCanLeaveMass) {
  const struct Case {
    const char* material;
    float life;
    float within, beyond;
  } cases[] = {
      // A young cloud: three lobes to about 1.9 sizes; the cut-off is 5.44.
      {"Gas Fire", 1.0f, 1.5f, 2.1f},
      // Half-way: 2.1 times the size, a fifth of the mass per area.
      {"Gas Fire", 0.5f, 2.5f, 4.4f},
      // Hard outlines within a size; the cut-off is 1.7.
      {"Fragment", 1.0f, 0.5f, 1.1f},
      {"Solid", 1.0f, 0.5f, 1.0f},
      {"Sand Dust", 1.0f, 0.5f, 1.15f},
      // Dead: nowhere.
      {"Gas Fire", 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.material << ", life " << c.life);
    const std::vector<bool> listed = Listed(Row(c.material), c.life);
    int wrong = 0, count = 0;
    for (int tile = 0; tile < kTiles * kTiles; ++tile) {
      const float away = SizesAway(tile);
      count += listed[tile];
      const bool expectListed = away < c.within;
      const bool expectUnlisted = away > c.beyond || c.life <= 0.0f;
      if ((expectListed && !listed[tile]) || (expectUnlisted && listed[tile]))
        if (wrong++ < 3) ADD_FAILURE() << "tile " << tile << ", " << away << " sizes away, listed " << listed[tile];
    }
    EXPECT_EQ(wrong, 0) << count << " tiles listed";
  }
}

}  // namespace
