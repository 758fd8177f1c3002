// The debris drawing program on planted pieces: it composes the effect
// picture (scaled to the output) with the live pieces in front of it or
// behind it, and its output is always valid premultiplied colour. Each draw
// runs the culling pass first, as the pipeline does; the culled drawing must
// give the very picture of the drawing that tests every piece at every pixel.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "GLProbe.h"
#include "GLTest.h"
#include "framework/DebrisMaterials.h"
#include "framework/passes/PassTexts.h"

namespace {

using kivtest::ProbeProgram;
using kivtest::ProbeTarget;
using kivtest::ProbeTexture;
using kivtest::RGBA;

constexpr int kPieces = 96;
constexpr int kAtlasWidth = 384, kAtlasHeight = 256;
// The effect picture comes at half the output size: the pass scales it up.
constexpr int kPictureWidth = 32, kPictureHeight = 18;
constexpr int kOutWidth = 64, kOutHeight = 36;
constexpr float kAspect = 64.0f / 36.0f;
// Screen tiles of the culling pass: 4 x 3, the top row 4 pixels high.
constexpr int kTilePixels = kivfx::kDebrisCullTilePixels;
constexpr int kTilesX = (kOutWidth + kTilePixels - 1) / kTilePixels;
constexpr int kTilesY = (kOutHeight + kTilePixels - 1) / kTilePixels;

// The drawing program as it was before the culling: every pixel tests all pieces.
std::string EveryPieceDrawingText() {
  std::ifstream file(kivtest::BuildPath("KIV_SOURCE_DIR") + "/tests/fixtures/debris_draw/every_piece.frag");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The drawing fields of the ten material rows, in the order of the Material option.
struct Material {
  const char* name;
  float mLife, mStretch, mExpand, mTwinkle, mAdditive, mQuant, mFlutA, mFlutW;
  int mShape;
};
const Material kMaterials[] = {
    // name        mLife mStretch mExpand mTwinkle mAdditive mQuant mFlutA mFlutW mShape
    {"Fragment", 1.8f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0},
    {"Solid", 2.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1},
    {"Leaf Paper", 3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.28f, 5.0f, 2},
    {"Water", 1.4f, 0.12f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 3},
    {"Viscous", 1.6f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 3},
    {"Gas Fire", 2.0f, 0.0f, 2.2f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 4},
    {"Light", 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 5},
    {"Sparks", 0.9f, 0.35f, 0.0f, 0.3f, 1.0f, 0.0f, 0.0f, 0.0f, 6},
    {"Sand Dust", 1.6f, 0.05f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 7},
    {"Digital", 1.2f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 8},
};
const Material& MaterialNamed(const char* name) {
  for (const Material& m : kMaterials)
    if (std::strcmp(m.name, name) == 0) return m;
  ADD_FAILURE() << "no material " << name;
  return kMaterials[0];
}

// The programs' hash, for deciding on the CPU when a Digital piece blinks.
float Fract(float x) { return x - std::floor(x); }
float H21(float a, float b) {
  float px = Fract(a * 123.34f), py = Fract(b * 456.21f);
  const float d = px * (px + 45.32f) + py * (py + 45.32f);
  px += d;
  py += d;
  return Fract(px * py);
}

// One piece as the simulation leaves it; a default piece is dead.
struct Piece {
  float x = 0.5f, y = 0.5f, vx = 0.0f, vy = 0.0f;
  float life = 0.0f, gravity = 0.0f, angle = 0.0f, spin = 0.0f;
  float size = 0.08f, seed = 10.0f, spawned = 0.0f, lifeScale = 1.0f;
  float z = 0.0f, vz = 0.0f, tilt = 0.0f, tiltSpeed = 0.0f;
};
using Pieces = std::array<Piece, kPieces>;

// A live piece at depth z that is drawn centred on uv (u, v) of the output:
// perspective scales positions about the frame centre.
Piece Alive(float u, float v, float z = 0.0f) {
  const float persp = 2.0f / std::max(2.0f + z, 0.35f);
  Piece p;
  p.x = 0.5f + (u - 0.5f) / persp;
  p.y = 0.5f + (v - 0.5f) / persp;
  p.z = z;
  p.life = 1.0f;
  // A phase at which a leaf's flutter sways it by nothing at the start of its life.
  p.seed = 3.0f * 3.14159265f;
  return p;
}

// The four 96 × 1 float state textures of one set.
struct State {
  explicit State(const Pieces& pieces)
      : s0(kPieces, 1, Texels(pieces, 0)),
        s1(kPieces, 1, Texels(pieces, 1)),
        s2(kPieces, 1, Texels(pieces, 2)),
        s3(kPieces, 1, Texels(pieces, 3)) {}
  static std::vector<float> Texels(const Pieces& pieces, int stage) {
    std::vector<float> texels;
    for (const Piece& p : pieces) {
      const RGBA t = stage == 0   ? RGBA{p.x, p.y, p.vx, p.vy}
                     : stage == 1 ? RGBA{p.life, p.gravity, p.angle, p.spin}
                     : stage == 2 ? RGBA{p.size, p.seed, p.spawned, p.lifeScale}
                                  : RGBA{p.z, p.vz, p.tilt, p.tiltSpeed};
      texels.insert(texels.end(), t.begin(), t.end());
    }
    return texels;
  }
  ProbeTexture s0, s1, s2, s3;
};

std::vector<float> Picture(int width, int height, const std::function<RGBA(int x, int y)>& texel) {
  std::vector<float> picture;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const RGBA t = texel(x, y);
      picture.insert(picture.end(), t.begin(), t.end());
    }
  return picture;
}

// The effect picture: opaque blue over the left 19 of 32 columns (uv x below
// about 0.59), transparent elsewhere.
const RGBA kBlue = {0.1f, 0.2f, 0.8f, 1.0f};
std::vector<float> SplitPicture() {
  return Picture(kPictureWidth, kPictureHeight, [](int x, int) {
    return x < 19 ? kBlue : RGBA{0.0f, 0.0f, 0.0f, 0.0f};
  });
}

// Every tile of the atlas holds the same opaque red snapshot.
std::vector<float> RedAtlas() {
  return Picture(kAtlasWidth, kAtlasHeight, [](int, int) { return RGBA{0.9f, 0.1f, 0.1f, 1.0f}; });
}

// Premultiplied noise: opaque, transparent and partly covered texels.
std::vector<float> NoisyPicture(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  return Picture(width, height, [&](int, int) {
    const float pick = unit(random);
    const float a = pick < 0.3f ? 1.0f : pick < 0.5f ? 0.0f : unit(random);
    return RGBA{a * unit(random), a * unit(random), a * unit(random), a};
  });
}

struct Frame {
  float aspect = kAspect;
  float ptime = 1.25f;
  float lastDt = 1.0f / 60.0f;
};

// The frame values the drawing is tried with: ordinary ones, a particle time
// about to wrap with the longest step, and values the pipeline never sends
// (no aspect, no step).
constexpr Frame kFrameSettings[] = {Frame{}, Frame{kAspect, 4095.9f, 1.0f / 15.0f}, Frame{0.0f, 1.25f, 0.0f}};

class DebrisDrawGLTest : public kivtest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    draw_ = std::make_unique<ProbeProgram>(kDebrisTilesVS, kDebrisDrawFS);
    ASSERT_TRUE(draw_->valid()) << draw_->log();
    cull_ = std::make_unique<ProbeProgram>(kQuadVS, kDebrisCullFS);
    ASSERT_TRUE(cull_->valid()) << cull_->log();
    plain_ = std::make_unique<ProbeProgram>(kQuadVS, kDebrisPlainFS);
    ASSERT_TRUE(plain_->valid()) << plain_->log();
    const std::string everyPiece = EveryPieceDrawingText();
    ASSERT_FALSE(everyPiece.empty()) << "no fixture text";
    everyPiece_ = std::make_unique<ProbeProgram>(kQuadVS, everyPiece);
    ASSERT_TRUE(everyPiece_->valid()) << everyPiece_->log();
    copy_ = std::make_unique<ProbeProgram>(kQuadVS, kCopyFS);
    ASSERT_TRUE(copy_->valid()) << copy_->log();
    UsePicture(SplitPicture());
    atlas_ = std::make_unique<ProbeTexture>(kAtlasWidth, kAtlasHeight, RedAtlas(), GL_RGBA8, GL_LINEAR);
  }
  void TearDown() override {
    draw_.reset();
    cull_.reset();
    plain_.reset();
    everyPiece_.reset();
    copy_.reset();
    picture_.reset();
    atlas_.reset();
    GLTest::TearDown();
  }

  // The effect target is 8-bit RGBA with linear filtering, as in the pipeline.
  void UsePicture(const std::vector<float>& picture) {
    picture_ = std::make_unique<ProbeTexture>(kPictureWidth, kPictureHeight, picture, GL_RGBA8, GL_LINEAR);
  }
  void UseAtlas(const std::vector<float>& atlas) {
    atlas_ = std::make_unique<ProbeTexture>(kAtlasWidth, kAtlasHeight, atlas, GL_RGBA8, GL_LINEAR);
  }

  // Draws the pieces into a float target of the output size, so that any
  // colour above its alpha or outside 0..1 would show: the culling pass, the
  // picture alone, then the drawing pass over the tiles the culling listed.
  std::vector<float> Draw(const Pieces& pieces, const Material& m, const Frame& frame = {}) {
    State state(pieces);
    const ProbeTarget tiles(kTilesX, kTilesY);
    Cull(state, m, frame, tiles);
    const ProbeTarget target(kOutWidth, kOutHeight);
    glProgramUniform1i(plain_->id(), Location(*plain_, "fxTex"), 0);
    SetOutputRect(*plain_);
    kivtest::BindTexture(0, picture_->id());
    kivtest::DrawQuad(*plain_, target);
    kivtest::UnbindTextures(1);
    DrawWith(*draw_, state, m, frame, tiles.texture(), target);
    return target.read();
  }
  // The same pieces drawn as before the culling, every piece at every pixel.
  std::vector<float> DrawEveryPiece(const Pieces& pieces, const Material& m, const Frame& frame = {}) {
    State state(pieces);
    const ProbeTarget target(kOutWidth, kOutHeight);
    DrawWith(*everyPiece_, state, m, frame, 0, target);
    return target.read();
  }
  // The culling pass alone: per tile, the listed pieces.
  std::vector<std::array<bool, kPieces>> Listed(const Pieces& pieces, const Material& m, const Frame& frame = {}) {
    State state(pieces);
    const ProbeTarget tiles(kTilesX, kTilesY);
    Cull(state, m, frame, tiles);
    const std::vector<float> texels = tiles.read();
    std::vector<std::array<bool, kPieces>> listed(kTilesX * kTilesY);
    for (size_t tile = 0; tile < listed.size(); ++tile)
      for (int i = 0; i < kPieces; ++i) {
        const uint32_t bits = static_cast<uint32_t>(texels[tile * 4 + i / 24]);
        listed[tile][i] = (bits >> (i % 24)) & 1u;
      }
    return listed;
  }

  // The effect picture scaled to the output with no debris.
  std::vector<float> PictureAlone() {
    ProbeTarget target(kOutWidth, kOutHeight);
    glProgramUniform1i(copy_->id(), copy_->uniform("src"), 0);
    kivtest::BindTexture(0, picture_->id());
    kivtest::DrawQuad(*copy_, target);
    kivtest::UnbindTextures(1);
    return target.read();
  }

  // The drawing's geometry: six vertices per screen tile, made from their
  // numbers alone (a vertex array with no attributes).
  static void DrawTiles(const ProbeProgram& program, const ProbeTarget& target) {
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
    glViewport(0, 0, target.width(), target.height());
    glUseProgram(program.id());
    glDrawArrays(GL_TRIANGLES, 0, 6 * kTilesX * kTilesY);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
  }

  static RGBA At(const std::vector<float>& picture, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * kOutWidth + x) * 4;
    return {picture[i], picture[i + 1], picture[i + 2], picture[i + 3]};
  }
  static float MaxDifference(const RGBA& a, const RGBA& b) {
    float d = 0.0f;
    for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(a[c] - b[c]));
    return d;
  }
  static float MaxDifference(const std::vector<float>& a, const std::vector<float>& b) {
    float d = 0.0f;
    for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
    return d;
  }

  // Output pixel (32, 18), next to the frame centre, where perspective does
  // not move a piece; the picture is opaque there.
  static constexpr int kCentreX = 32, kCentreY = 18;
  // Output pixel (51, 18), uv (0.805, 0.514): the picture is transparent there.
  static constexpr int kClearX = 51, kClearY = 18;
  static float U(int x) { return (x + 0.5f) / kOutWidth; }
  static float V(int y) { return (y + 0.5f) / kOutHeight; }

 private:
  static GLint Location(const ProbeProgram& program, const char* name) {
    const GLint location = program.uniform(name);
    if (location < 0) ADD_FAILURE() << "a debris program has no uniform " << name;
    return location;
  }

  void Cull(const State& state, const Material& m, const Frame& frame, const ProbeTarget& tiles) {
    const GLuint id = cull_->id();
    const char* const samplers[] = {"s0Tex", "s1Tex", "s2Tex", "s3Tex"};
    const GLuint textures[] = {state.s0.id(), state.s1.id(), state.s2.id(), state.s3.id()};
    for (GLuint unit = 0; unit < 4; ++unit) {
      glProgramUniform1i(id, Location(*cull_, samplers[unit]), static_cast<GLint>(unit));
      kivtest::BindTexture(unit, textures[unit]);
    }
    const struct {
      const char* name;
      float value;
    } values[] = {{"aspect", frame.aspect}, {"lastDt", frame.lastDt}, {"mStretch", m.mStretch},
                  {"mExpand", m.mExpand},   {"mFlutA", m.mFlutA},     {"tilePixels", float(kTilePixels)},
                  {"mFlutW", m.mFlutW},     {"mTwinkle", m.mTwinkle}, {"mQuant", m.mQuant}};
    for (const auto& v : values) glProgramUniform1f(id, Location(*cull_, v.name), v.value);
    glProgramUniform1i(id, Location(*cull_, "mShape"), m.mShape);
    glProgramUniform2f(id, Location(*cull_, "outputSize"), float(kOutWidth), float(kOutHeight));
    kivtest::DrawQuad(*cull_, tiles);
    kivtest::UnbindTextures(4);
  }

  // `tiles` 0: the program that tests every piece (it has no tile list).
  void DrawWith(const ProbeProgram& program, const State& state, const Material& m, const Frame& frame, GLuint tiles,
                const ProbeTarget& target) {
    const GLuint id = program.id();
    struct Sampler {
      const char* name;
      GLuint texture;
    };
    std::vector<Sampler> samplers = {{"fxTex", picture_->id()}, {"atlasTex", atlas_->id()}, {"s0Tex", state.s0.id()},
                                     {"s1Tex", state.s1.id()},  {"s2Tex", state.s2.id()},   {"s3Tex", state.s3.id()}};
    if (tiles != 0) samplers.push_back({"tileTex", tiles});
    GLuint unit = 0;
    for (const Sampler& s : samplers) {
      glProgramUniform1i(id, Location(program, s.name), static_cast<GLint>(unit));
      kivtest::BindTexture(unit++, s.texture);
    }
    const struct {
      const char* name;
      float value;
    } values[] = {{"aspect", frame.aspect}, {"ptime", frame.ptime},     {"lastDt", frame.lastDt},
                  {"mLife", m.mLife},       {"mStretch", m.mStretch},   {"mExpand", m.mExpand},
                  {"mTwinkle", m.mTwinkle}, {"mAdditive", m.mAdditive}, {"mQuant", m.mQuant},
                  {"mFlutA", m.mFlutA},     {"mFlutW", m.mFlutW}};
    for (const auto& v : values) glProgramUniform1f(id, Location(program, v.name), v.value);
    glProgramUniform1i(id, Location(program, "mShape"), m.mShape);
    SetOutputRect(program);
    if (tiles != 0)
      glProgramUniform2f(id, Location(program, "tileGrid"), float(kOutWidth) / kTilePixels,
                         float(kOutHeight) / kTilePixels);
    if (tiles != 0) {
      glProgramUniform1f(id, Location(program, "tilePixels"), float(kTilePixels));
      DrawTiles(program, target);
    } else {
      kivtest::DrawQuad(program, target);
    }
    kivtest::UnbindTextures(unit);
  }

  // The programs find uv from the pixel's position in the output.
  static void SetOutputRect(const ProbeProgram& program) {
    glProgramUniform2f(program.id(), Location(program, "outputOrigin"), 0.0f, 0.0f);
    glProgramUniform2f(program.id(), Location(program, "outputSize"), float(kOutWidth), float(kOutHeight));
  }

  std::unique_ptr<ProbeProgram> draw_, cull_, plain_, everyPiece_, copy_;
  std::unique_ptr<ProbeTexture> picture_, atlas_;
};

TEST_F(DebrisDrawGLTest, DeadPiecesDrawNothingAndCastNoShadow) {
  // Dead pieces everywhere, big and close to the floor, over the opaque and
  // the transparent part: the output is the picture scaled to the output.
  Pieces pieces;
  for (int i = 0; i < kPieces; ++i) {
    Piece& p = pieces[i];
    p.x = (i % 12 + 0.5f) / 12.0f;
    p.y = (i / 12) * 0.12f + 0.04f;
    p.size = 0.1f;
    p.life = i % 2 ? 0.0f : -0.5f;
    p.z = (i % 3 - 1) * 0.5f;
  }
  const std::vector<float> alone = PictureAlone();
  for (const Material& m : kMaterials) {
    SCOPED_TRACE(m.name);
    EXPECT_LE(MaxDifference(Draw(pieces, m), alone), 1e-6f);
  }
}

TEST_F(DebrisDrawGLTest, LivePieceNearTheFloorCastsAShadowThatADeadOneDoesNot) {
  // A piece hovering 0.07 above the floor over the transparent part: its own
  // reach ends above the bottom row, its soft shadow does not.
  Pieces pieces;
  pieces[5] = Alive(U(kClearX), 0.1f);
  pieces[5].size = 0.05f;
  for (const Material& m : kMaterials) {
    SCOPED_TRACE(m.name);
    const RGBA shadow = At(Draw(pieces, m), kClearX, 0);
    EXPECT_GT(shadow[3], 0.03f);
    EXPECT_LT(shadow[3], 0.5f);
    // (A growing gas cloud reaches the bottom row itself.)
    if (m.mExpand == 0.0f) {
      EXPECT_EQ(shadow[0] + shadow[1] + shadow[2], 0.0f) << "a shadow is black";
    }
  }
  pieces[5].life = 0.0f;
  EXPECT_EQ(At(Draw(pieces, kMaterials[0]), kClearX, 0)[3], 0.0f);
}

TEST_F(DebrisDrawGLTest, PieceInFrontCoversThePictureAndOneBehindIsHiddenWhereItIsOpaque) {
  const std::vector<float> alone = PictureAlone();
  const RGBA picture = At(alone, kCentreX, kCentreY);
  ASSERT_EQ(picture[3], 1.0f);
  for (const Material& m : kMaterials) {
    SCOPED_TRACE(m.name);
    // A ptime at which the Digital piece is not blinked out.
    Frame frame;
    frame.ptime = 0.5f / 15.0f;
    while (H21(7.0f, std::floor(frame.ptime * 15.0f)) < 0.25f) frame.ptime += 1.0f / 15.0f;

    Pieces pieces;
    pieces[7] = Alive(0.5f, 0.5f, -0.3f);
    const RGBA covered = At(Draw(pieces, m, frame), kCentreX, kCentreY);
    EXPECT_GT(MaxDifference(covered, picture), 0.1f);
    EXPECT_EQ(covered[3], 1.0f);
    // Painted pieces hide the picture under them; soft glowing ones tint it.
    if (m.mAdditive == 0.0f) {
      EXPECT_GT(covered[0], covered[2] + 0.1f) << "the red piece, not the blue picture";
    }

    // Just behind the camera-facing threshold, and further back.
    for (float z : {-0.05f, 0.0f, 0.8f}) {
      SCOPED_TRACE(testing::Message() << "z " << z);
      pieces[7] = Alive(0.5f, 0.5f, z);
      const std::vector<float> out = Draw(pieces, m, frame);
      EXPECT_LE(MaxDifference(At(out, kCentreX, kCentreY), picture), 1e-6f);
      // Where the picture is transparent the same piece shows.
      pieces[7] = Alive(U(kClearX), V(kClearY), z);
      EXPECT_GT(At(Draw(pieces, m, frame), kClearX, kClearY)[3], 0.05f);
    }
  }
}

TEST_F(DebrisDrawGLTest, HigherNumberedPiecesLieOnTop) {
  // Tiles of even pieces hold red, of odd pieces green.
  UseAtlas(Picture(kAtlasWidth, kAtlasHeight, [](int x, int y) {
    const int piece = (y / 32) * 12 + x / 32;
    return piece % 2 ? RGBA{0.1f, 0.9f, 0.1f, 1.0f} : RGBA{0.9f, 0.1f, 0.1f, 1.0f};
  }));
  struct Case {
    int lower, upper;
    bool redOnTop;
  };
  const Case cases[] = {{3, 4, true}, {4, 5, false}};
  for (float z : {-0.3f, 0.0f}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "pieces " << c.lower << " and " << c.upper << ", z " << z);
      // In front of the picture, or behind it where it is transparent.
      const int x = z < 0.0f ? kCentreX : kClearX;
      Pieces pieces;
      pieces[c.lower] = Alive(U(x), V(kCentreY), z);
      pieces[c.upper] = pieces[c.lower];
      const RGBA out = At(Draw(pieces, MaterialNamed("Solid")), x, kCentreY);
      if (c.redOnTop) {
        EXPECT_GT(out[0], 3.0f * out[1]);
      } else {
        EXPECT_GT(out[1], 3.0f * out[0]);
      }
    }
  }
}

TEST_F(DebrisDrawGLTest, EmissivePiecesAddTheirLightWhilePaintedOnesLayOver) {
  // Two identical pieces on one spot, over the transparent part: glow adds
  // up, painted colour composes with "over" (a + a × (1 − a)).
  struct Case {
    const char* material;
    bool glows;
  };
  const Case cases[] = {{"Light", true}, {"Sparks", true}, {"Fragment", false}, {"Solid", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.material);
    const Material& m = MaterialNamed(c.material);
    Pieces pieces;
    pieces[10] = Alive(U(kClearX), V(kClearY));
    pieces[10].size = 0.2f;
    pieces[10].vy = -0.2f;
    const std::vector<float> one = Draw(pieces, m);
    pieces[11] = pieces[10];
    const std::vector<float> two = Draw(pieces, m);
    int checked = 0;
    for (int y = 0; y < kOutHeight; ++y)
      for (int x = kClearX - 12; x < kOutWidth; ++x) {
        const RGBA a = At(one, x, y), b = At(two, x, y);
        // Twice the glow stays below the clamp at 1.
        if (a[3] < 0.02f || a[3] > (c.glows ? 0.45f : 0.999f)) continue;
        ++checked;
        for (int ch = 0; ch < 4; ++ch) {
          const float expected = c.glows ? 2.0f * a[ch] : a[ch] + a[ch] * (1.0f - a[3]);
          EXPECT_NEAR(b[ch], expected, 1e-4f + 1e-3f * expected) << "pixel " << x << ", " << y << " channel " << ch;
        }
        if (c.glows) {
          // Light is its own coverage: the brightest channel is the alpha.
          EXPECT_NEAR(std::max({a[0], a[1], a[2]}), a[3], 1e-6f);
        }
      }
    EXPECT_GE(checked, 4);
  }
}

TEST_F(DebrisDrawGLTest, MovingPiecesAreDrawnLongerAlongTheirPath) {
  // One frame of shutter blurs a piece along its motion; drops and sparks
  // stretch by their own rule; Digital blocks snap to their grid unblurred.
  UsePicture(Picture(kPictureWidth, kPictureHeight, [](int, int) { return RGBA{0.0f, 0.0f, 0.0f, 0.0f}; }));
  Frame frame;
  frame.lastDt = 1.0f / 15.0f;
  // Covered pixels on the row and the column through the piece's centre.
  auto extents = [](const std::vector<float>& out) {
    std::array<int, 2> n{};
    for (int x = 0; x < kOutWidth; ++x) n[0] += At(out, x, kCentreY)[3] > 0.05f;
    for (int y = 0; y < kOutHeight; ++y) n[1] += At(out, kCentreX, y)[3] > 0.05f;
    return n;
  };
  for (const Material& m : kMaterials) {
    for (int axis : {0, 1}) {
      SCOPED_TRACE(testing::Message() << m.name << (axis ? ", moving up" : ", moving right"));
      Pieces pieces;
      pieces[20] = Alive(U(kCentreX), V(kCentreY));
      pieces[20].size = 0.1f;
      const std::array<int, 2> still = extents(Draw(pieces, m, frame));
      // Two frame heights per second.
      (axis ? pieces[20].vy : pieces[20].vx) = axis ? 2.0f : 2.0f / kAspect;
      const std::array<int, 2> moving = extents(Draw(pieces, m, frame));
      EXPECT_GT(still[0], 2);
      if (m.mQuant > 0.5f) {
        EXPECT_EQ(moving, still);
      } else {
        EXPECT_GE(moving[axis], still[axis] + 2);
        EXPECT_LE(moving[1 - axis], still[1 - axis] + 1);
      }
    }
  }
}

TEST_F(DebrisDrawGLTest, DigitalPiecesBlinkOutInAboutEighteenPercentOfTheFifteenths) {
  const Material& digital = MaterialNamed("Digital");
  Pieces pieces;
  pieces[37] = Alive(U(kClearX), V(kClearY), -0.3f);
  const std::vector<float> alone = PictureAlone();
  int hidden = 0, decided = 0;
  for (int k = 0; k < 40; ++k) {
    const float hash = H21(37.0f, static_cast<float>(k));
    if (std::abs(hash - 0.18f) < 0.01f) continue;  // too close to call across drivers
    ++decided;
    Frame frame;
    frame.ptime = (k + 0.5f) / 15.0f;
    const std::vector<float> out = Draw(pieces, digital, frame);
    const bool isHidden = MaxDifference(out, alone) <= 1e-6f;
    EXPECT_EQ(isHidden, hash < 0.18f) << "fifteenth " << k;
    hidden += isHidden;
  }
  EXPECT_GT(decided, 32);
  EXPECT_GE(hidden, 2);
  EXPECT_LE(hidden, 14);
}

// A busy scene: live, dying and dead pieces everywhere, fast and slow, near
// and far, large and tiny, turned and tilted.
Pieces BusyPieces(std::mt19937& random) {
  auto in = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  Pieces busy;
  for (Piece& p : busy) {
    p.x = in(-0.15f, 1.15f);
    p.y = in(-0.15f, 1.3f);
    p.vx = in(-3.0f, 3.0f) * (in(0, 1) < 0.3f ? 0.0f : 1.0f);
    p.vy = in(-3.0f, 3.0f);
    p.life = in(-0.2f, 1.0f);
    p.angle = in(-20.0f, 20.0f);
    p.size = std::exp(in(std::log(0.002f), std::log(0.15f)));
    p.seed = in(0.0f, 97.0f);
    p.z = in(-1.1f, 3.0f);
    p.tilt = in(-20.0f, 20.0f);
  }
  return busy;
}

// Planted states that stress the culling: pieces all over the frame, pieces
// whose reach ends near the border of a screen tile, pieces low over the
// floor (their shadow reaches far beyond them), big, fast, expanding and
// dying pieces close to the camera.
struct PlantedState {
  const char* name;
  Pieces pieces;
};
std::vector<PlantedState> CullingStates() {
  std::mt19937 random(29);
  auto in = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  auto pick = [&](std::initializer_list<float> values) {
    return *(values.begin() + std::uniform_int_distribution<size_t>(0, values.size() - 1)(random));
  };
  std::vector<PlantedState> states;

  const Pieces busy = BusyPieces(random);
  states.push_back({"busy", busy});

  // Centres within two pixels of a tile corner or border, reaching 0.2 to 6
  // pixels: many reaches end just before or just after a border.
  Pieces borders;
  for (int i = 0; i < kPieces; ++i) {
    Piece p = Alive((kTilePixels * (1 + i % (kTilesX - 1)) + in(-2.0f, 2.0f)) / kOutWidth,
                    (kTilePixels * (1 + (i / 7) % (kTilesY - 1)) + in(-2.0f, 2.0f)) / kOutHeight);
    p.size = in(0.2f, 6.0f) / kOutHeight / 1.7f;
    p.life = pick({1.0f, 0.6f, 0.2f});
    p.vx = pick({0.0f, 0.0f, in(-0.5f, 0.5f)});
    p.angle = in(-3.0f, 3.0f);
    p.seed = in(0.0f, 97.0f);
    borders[i] = p;
  }
  states.push_back({"tile borders", borders});

  // Low over the floor or under it, tiny to mid-sized (0 included), with
  // lives around the shadow's threshold of 0.001; few, and none over the
  // right third, so that the far ends of their shadows show there.
  Pieces floor;
  for (int i = 0; i < kPieces; i += 8) {
    Piece& p = floor[i];
    p.x = in(-0.1f, 0.6f);
    p.y = in(-0.02f, 0.26f);
    p.size = pick({0.0f, 0.0005f, in(0.001f, 0.05f), in(0.001f, 0.05f)});
    p.life = pick({1.0f, 0.5f, 0.0011f, 0.001f, 0.0009f, 0.0f, -0.1f});
    p.z = in(-1.0f, 2.0f);
    p.vx = in(-1.0f, 1.0f);
    p.seed = in(0.0f, 97.0f);
  }
  // The faint far end of its shadow, about exp(-50), reaches the right third.
  floor[95] = Alive(0.6f, 0.05f);
  floor[95].size = 0.025f;
  states.push_back({"floor", floor});

  // Big, fast and close to the camera, in the last half of their life.
  Pieces big;
  for (int i = 0; i < kPieces; ++i) {
    Piece& p = big[i];
    if (i % 4 != 0) continue;  // a few of them, so that they do not cover everything
    p.x = in(-0.2f, 1.2f);
    p.y = in(-0.2f, 1.35f);
    p.vx = in(-6.0f, 6.0f);
    p.vy = in(-6.0f, 6.0f);
    p.life = in(0.02f, 0.5f);
    p.size = in(0.02f, 0.2f);
    p.z = in(-1.6f, 0.5f);
    p.angle = in(-3.0f, 3.0f);
    p.tilt = in(-3.0f, 3.0f);
    p.seed = in(0.0f, 97.0f);
  }
  states.push_back({"big and dying", big});
  return states;
}

TEST_F(DebrisDrawGLTest, CulledDrawingIsTheDrawingOfEveryPiece) {
  // Transparent along the floor, so that the faint far ends of floor shadows
  // show in full (over an opaque picture they would be lost in rounding).
  std::vector<float> picture = NoisyPicture(kPictureWidth, kPictureHeight, 5);
  std::fill(picture.begin(), picture.begin() + 4 * kPictureWidth * 4, 0.0f);
  UsePicture(picture);
  UseAtlas(NoisyPicture(kAtlasWidth, kAtlasHeight, 6));
  std::vector<Material> materials(std::begin(kMaterials), std::end(kMaterials));
  Material odd = MaterialNamed("Gas Fire");
  odd.name = "odd values";
  odd.mFlutA = 0.3f;
  odd.mFlutW = 0.0f;
  odd.mStretch = 0.5f;
  odd.mShape = 99;
  materials.push_back(odd);
  for (const PlantedState& state : CullingStates()) {
    for (const Material& m : materials) {
      for (const Frame& frame : kFrameSettings) {
        SCOPED_TRACE(testing::Message() << state.name << ", " << m.name << ", aspect " << frame.aspect << ", dt "
                                        << frame.lastDt);
        const std::vector<float> culled = Draw(state.pieces, m, frame);
        const std::vector<float> every = DrawEveryPiece(state.pieces, m, frame);
        int differing = 0;
        for (int y = 0; y < kOutHeight; ++y)
          for (int x = 0; x < kOutWidth; ++x)
            if (At(culled, x, y) != At(every, x, y) && differing++ < 3) {
              const RGBA a = At(culled, x, y), b = At(every, x, y);
              ADD_FAILURE() << "pixel " << x << ", " << y << ": " << a[0] << " " << a[1] << " " << a[2] << " " << a[3]
                            << " against " << b[0] << " " << b[1] << " " << b[2] << " " << b[3];
            }
        EXPECT_EQ(differing, 0);
      }
    }
  }
}

// The drawing runs only over the tiles that list a piece: the others
// collapse, the listed ones (any channel, the cut-short top row and last
// column too) cover their pixels exactly.
TEST_F(DebrisDrawGLTest, TileGeometryCoversExactlyTheListedTiles) {
  const ProbeProgram solid(kDebrisTilesVS, "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
  ASSERT_TRUE(solid.valid()) << solid.log();
  std::vector<float> texels(kTilesX * kTilesY * 4, 0.0f);
  const int bottomLeft = 0, inner = kTilesX + 1, topRight = kTilesX * kTilesY - 1, topLeft = (kTilesY - 1) * kTilesX;
  texels[bottomLeft * 4 + 0] = 1.0f;
  texels[inner * 4 + 1] = float(1 << 23);
  texels[topRight * 4 + 3] = 5.0f;
  texels[topLeft * 4 + 2] = 2.0f;
  const kivtest::ProbeTexture tiles(kTilesX, kTilesY, texels);
  glProgramUniform1i(solid.id(), solid.uniform("tileTex"), 0);
  glProgramUniform2f(solid.id(), solid.uniform("outputSize"), float(kOutWidth), float(kOutHeight));
  glProgramUniform1f(solid.id(), solid.uniform("tilePixels"), float(kTilePixels));
  const ProbeTarget target(kOutWidth, kOutHeight);
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  kivtest::BindTexture(0, tiles.id());
  DrawTiles(solid, target);
  kivtest::UnbindTextures(1);
  const std::vector<float> drawn = target.read();
  int wrong = 0;
  for (int y = 0; y < kOutHeight; ++y)
    for (int x = 0; x < kOutWidth; ++x) {
      const int tile = (y / kTilePixels) * kTilesX + x / kTilePixels;
      const bool listed = tile == bottomLeft || tile == inner || tile == topRight || tile == topLeft;
      if ((At(drawn, x, y)[3] == 1.0f) != listed && wrong++ < 3)
        ADD_FAILURE() << "pixel " << x << ", " << y << (listed ? " not drawn" : " drawn");
    }
  EXPECT_EQ(wrong, 0);
}

// The culling pass does cull: a small piece is listed only in the tiles
// around it, a dead one nowhere; a piece low over the floor in the bottom
// tiles its shadow may reach; a piece whose state is not finite everywhere.
TEST_F(DebrisDrawGLTest, CullingListsOnlyThePiecesThatCanReachATile) {
  const Material& solid = MaterialNamed("Solid");
  auto tilesListing = [&](const Pieces& pieces, int piece) {
    std::vector<int> tiles;
    const auto listed = Listed(pieces, solid);
    for (int tile = 0; tile < kTilesX * kTilesY; ++tile)
      if (listed[tile][piece]) tiles.push_back(tile);
    return tiles;
  };
  const std::vector<int> none;
  // Tile (1, 1) covers pixels 16..31 x 16..31.
  Pieces pieces;
  pieces[30] = Alive(24.0f / kOutWidth, 24.0f / kOutHeight);
  pieces[30].size = 2.0f / kOutHeight;  // reaches 3.4 pixels
  EXPECT_EQ(tilesListing(pieces, 30), std::vector<int>{1 * kTilesX + 1});
  // Centred on the corner of four tiles.
  pieces[30] = Alive(32.0f / kOutWidth, 16.0f / kOutHeight);
  pieces[30].size = 2.0f / kOutHeight;
  EXPECT_EQ(tilesListing(pieces, 30), (std::vector<int>{1, 2, kTilesX + 1, kTilesX + 2}));
  pieces[30].life = 0.0f;
  EXPECT_EQ(tilesListing(pieces, 30), none);

  // Hovering over the floor in the middle: its own reach stays in the bottom
  // row, its shadow spreads sideways there, and rows above see nothing of it.
  pieces[30] = Alive(0.5f, 0.06f);
  pieces[30].size = 0.01f;
  const std::vector<int> low = tilesListing(pieces, 30);
  EXPECT_FALSE(low.empty());
  for (int tile : low) EXPECT_EQ(tile / kTilesX, 0) << "tile " << tile;

  pieces[30].size = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(tilesListing(pieces, 30).size(), static_cast<size_t>(kTilesX * kTilesY));
}

TEST_F(DebrisDrawGLTest, OutputIsAlwaysValidPremultipliedColour) {
  UsePicture(NoisyPicture(kPictureWidth, kPictureHeight, 3));
  UseAtlas(NoisyPicture(kAtlasWidth, kAtlasHeight, 4));
  std::mt19937 random(11);
  Pieces busy = BusyPieces(random);
  // A state that went bad must not reach the picture either.
  Pieces bad = busy;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  bad[3] = Alive(0.3f, 0.4f);
  bad[3].vx = nan;
  bad[4] = Alive(0.6f, 0.5f);
  bad[4].size = inf;
  bad[5] = Alive(0.5f, 0.5f);
  bad[5].life = nan;
  bad[6] = Alive(0.4f, 0.6f);
  bad[6].z = -inf;

  std::vector<Material> materials(std::begin(kMaterials), std::end(kMaterials));
  // Values the pipeline never sends: the output stays valid all the same.
  Material odd = MaterialNamed("Leaf Paper");
  odd.name = "odd values";
  odd.mFlutW = 0.0f;
  odd.mLife = 0.0f;
  odd.mShape = 99;
  materials.push_back(odd);

  const std::vector<float> alone = PictureAlone();
  for (const Material& m : materials) {
    for (const Pieces* pieces : {&busy, &bad}) {
      for (const Frame& frame : kFrameSettings) {
        SCOPED_TRACE(testing::Message() << m.name << (pieces == &bad ? ", bad state" : "") << ", aspect "
                                        << frame.aspect << ", ptime " << frame.ptime);
        const std::vector<float> out = Draw(*pieces, m, frame);
        int changed = 0, invalid = 0;
        for (int y = 0; y < kOutHeight; ++y)
          for (int x = 0; x < kOutWidth; ++x) {
            const RGBA c = At(out, x, y);
            const bool valid = c[3] >= 0.0f && c[3] <= 1.0f && c[0] >= 0.0f && c[0] <= c[3] && c[1] >= 0.0f &&
                               c[1] <= c[3] && c[2] >= 0.0f && c[2] <= c[3];  // false for NaN too
            if (!valid && invalid++ < 3) {
              ADD_FAILURE() << "pixel " << x << ", " << y << ": " << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
            }
            changed += MaxDifference(c, At(alone, x, y)) > 0.02f;
          }
        EXPECT_EQ(invalid, 0);
        if (m.mShape == odd.mShape || frame.aspect != kAspect) continue;
        EXPECT_GT(changed, 50) << "the pieces were drawn";
      }
    }
  }
}

}  // namespace
