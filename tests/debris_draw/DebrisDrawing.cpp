/*
 * Drives the debris programs the way the pipeline does, and holds the tests' tables and helpers.
 * Draw turns the pieces into four 96×1 float state textures and runs the culling program into a
 * small tile target, whose texels hold one bit list per tile. It then paints the picture alone
 * with the plain program and draws the pieces over it with per-tile geometry. DrawEveryPiece skips
 * the culling and runs the unculled program instead, for comparison. SetUp must run first: it
 * builds the five programs and uploads the picture and atlas that every draw binds by id.
 */
#include "DebrisDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/passes/PassTexts.h"

namespace debristest {

namespace {

// The drawing program as it was before the culling: every pixel tests all pieces.
std::string EveryPieceDrawingText() {
  // The path comes from a build variable. A missing file gives an empty string, which SetUp
  // rejects before compiling it.
  std::ifstream file(kivtest::BuildPath("KIV_SOURCE_DIR") + "/tests/fixtures/debris_draw/every_piece.frag");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Works through floor, so negative inputs also land in [0, 1): Fract(-0.25) is 0.75.
float Fract(float x) { return x - std::floor(x); }

const RGBA kBlue = {0.1f, 0.2f, 0.8f, 1.0f};
std::vector<float> SplitPicture() {
  return Picture(kPictureWidth, kPictureHeight, [](int x, int) {
    // Alpha 1 with colour below it, and all zeros elsewhere, so the picture is valid premultiplied
    // colour.
    return x < 19 ? kBlue : RGBA{0.0f, 0.0f, 0.0f, 0.0f};
  });
}

std::vector<float> RedAtlas() {
  // Every atlas texel is the same opaque red, so any atlas lookup gives the same colour.
  return Picture(kAtlasWidth, kAtlasHeight, [](int, int) { return RGBA{0.9f, 0.1f, 0.1f, 1.0f}; });
}

GLint Location(const ProbeProgram& program, const char* name) {
  const GLint location = program.uniform(name);
  // The failure is not fatal and the -1 is still returned; GL ignores uniform calls at location
  // -1, so the draw goes on without that value.
  if (location < 0) ADD_FAILURE() << "a debris program has no uniform " << name;
  return location;
}

// The programs find uv from the pixel's position in the output.
void SetOutputRect(const ProbeProgram& program) {
  // With origin 0 and size 64×36, pixel x maps to uv (x + 0.5) / 64, the same mapping as U() and
  // V().
  glProgramUniform2f(program.id(), Location(program, "outputOrigin"), 0.0f, 0.0f);
  glProgramUniform2f(program.id(), Location(program, "outputSize"), float(kOutWidth), float(kOutHeight));
}

}  // namespace

// clang-format off
const std::vector<Material> kMaterials = {
    // name        mLife mStretch mExpand mTwinkle mAdditive mQuant mFlutA mFlutW mShape
    {"Fragment",   1.8f, 0.0f,    0.0f,   0.0f,    0.0f,     0.0f,  0.0f,  0.0f,  0},
    {"Solid",      2.2f, 0.0f,    0.0f,   0.0f,    0.0f,     0.0f,  0.0f,  0.0f,  1},
    {"Leaf Paper", 3.0f, 0.0f,    0.0f,   0.0f,    0.0f,     0.0f,  0.28f, 5.0f,  2},
    {"Water",      1.4f, 0.12f,   0.0f,   0.0f,    0.0f,     0.0f,  0.0f,  0.0f,  3},
    {"Viscous",    1.6f, 0.25f,   0.0f,   0.0f,    0.0f,     0.0f,  0.0f,  0.0f,  3},
    {"Gas Fire",   2.0f, 0.0f,    2.2f,   0.0f,    0.5f,     0.0f,  0.0f,  0.0f,  4},
    {"Light",      1.0f, 0.0f,    0.0f,   1.0f,    1.0f,     0.0f,  0.0f,  0.0f,  5},
    {"Sparks",     0.9f, 0.35f,   0.0f,   0.3f,    1.0f,     0.0f,  0.0f,  0.0f,  6},
    {"Sand Dust",  1.6f, 0.05f,   0.0f,   0.0f,    0.0f,     0.0f,  0.0f,  0.0f,  7},
    {"Digital",    1.2f, 0.0f,    0.0f,   0.0f,    0.0f,     1.0f,  0.0f,  0.0f,  8},
};
// clang-format on

const Material& MaterialNamed(const char* name) {
  // Linear search by string contents, not by pointer.
  for (const Material& m : kMaterials)
    if (std::strcmp(m.name, name) == 0) return m;
  ADD_FAILURE() << "no material " << name;
  // An unknown name is reported but falls back to the first row, so the caller can still run.
  return kMaterials[0];
}

// Ordinary values, a particle time about to wrap with the longest step, and
// values the pipeline never sends (no aspect, no step).
// clang-format off
const std::vector<FrameSetting> kFrameSettings = {
    // name                               aspect   ptime    lastDt         piecesShow
    {"ordinary frame",                   {kAspect, 1.25f,   1.0f / 60.0f}, true},
    {"time about to wrap, longest step", {kAspect, 4095.9f, 1.0f / 15.0f}, true},
    {"no aspect, no step",               {0.0f,    1.25f,   0.0f},         false},
};
// clang-format on

float H21(float a, float b) {
  float px = Fract(a * 123.34f), py = Fract(b * 456.21f);
  const float d = px * (px + 45.32f) + py * (py + 45.32f);
  px += d;
  py += d;
  // The result is a fractional part, so it lies in [0, 1).
  return Fract(px * py);
}

Piece Alive(float u, float v, float z) {
  // Position is divided by the perspective factor so that the drawn spot comes back to (u, v).
  // Example: z = 2 gives persp 0.5, and u = 0.75 gives x = 1.0; scaling by 0.5 about the centre
  // returns 0.75. Any z at or below -1.65 is clamped to persp 2/0.35.
  const float persp = 2.0f / std::max(2.0f + z, 0.35f);
  Piece p;
  p.x = 0.5f + (u - 0.5f) / persp;
  p.y = 0.5f + (v - 0.5f) / persp;
  p.z = z;
  // Life 1 marks the piece alive; the default piece, with life 0, is dead.
  p.life = 1.0f;
  // A phase at which a leaf's flutter sways it by nothing at the start of its life.
  p.seed = 3.0f * 3.14159265f;
  return p;
}

Pieces BusyPieces(std::mt19937& random) {
  // Builds a fresh distribution on the shared engine at each call, so the order of the calls below
  // fixes the scene for a given seed.
  auto in = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  Pieces busy;
  for (Piece& p : busy) {
    // The ranges reach past 0..1, so some pieces sit off screen.
    p.x = in(-0.15f, 1.15f);
    p.y = in(-0.15f, 1.3f);
    // About 30% of the pieces get no sideways speed.
    p.vx = in(-3.0f, 3.0f) * (in(0, 1) < 0.3f ? 0.0f : 1.0f);
    p.vy = in(-3.0f, 3.0f);
    // Lives below zero give dead pieces among the live ones.
    p.life = in(-0.2f, 1.0f);
    p.angle = in(-20.0f, 20.0f);
    // Log-uniform between 0.002 and 0.15, so tiny sizes are as common as large ones per factor of
    // size.
    p.size = std::exp(in(std::log(0.002f), std::log(0.15f)));
    p.seed = in(0.0f, 97.0f);
    p.z = in(-1.1f, 3.0f);
    p.tilt = in(-20.0f, 20.0f);
  }
  return busy;
}

std::vector<float> Picture(int width, int height, const std::function<RGBA(int x, int y)>& texel) {
  std::vector<float> picture;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const RGBA t = texel(x, y);
      // Row-major with four floats per texel: the vector ends up width × height × 4 long.
      picture.insert(picture.end(), t.begin(), t.end());
    }
  return picture;
}

std::vector<float> NoisyPicture(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  return Picture(width, height, [&](int, int) {
    const float pick = unit(random);
    // 30% of texels are opaque, 20% transparent and the rest partly covered. Each colour channel
    // is then scaled by alpha, so colour never exceeds alpha. The number of draws per texel
    // varies.
    const float a = pick < 0.3f ? 1.0f : pick < 0.5f ? 0.0f : unit(random);
    return RGBA{a * unit(random), a * unit(random), a * unit(random), a};
  });
}

RGBA At(const std::vector<float>& picture, int x, int y) {
  // The stride is the output width, so this indexes only output-sized pictures.
  const size_t i = (static_cast<size_t>(y) * kOutWidth + x) * 4;
  return {picture[i], picture[i + 1], picture[i + 2], picture[i + 3]};
}

float MaxDifference(const RGBA& a, const RGBA& b) {
  float d = 0.0f;
  // The largest absolute difference over the four channels.
  for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(a[c] - b[c]));
  return d;
}

float MaxDifference(const std::vector<float>& a, const std::vector<float>& b) {
  float d = 0.0f;
  // Walks the length of a; b must be at least as long.
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
  return d;
}

// The four 96 × 1 float state textures of one set.
struct DebrisDrawing::State {
  // Each stage holds four of a piece's sixteen fields as one texel per piece, in piece order.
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

void DebrisDrawing::SetUp() {
  GLTest::SetUp();
  draw_ = std::make_unique<ProbeProgram>(kDebrisTilesVS, kDebrisDrawFS);
  // A fatal assertion in SetUp stops the set-up, and gtest then skips the test body.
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
  // These are the default picture and atlas; a test may replace either through UsePicture or
  // UseAtlas.
  UsePicture(SplitPicture());
  UseAtlas(RedAtlas());
}

void DebrisDrawing::TearDown() {
  draw_.reset();
  cull_.reset();
  plain_.reset();
  everyPiece_.reset();
  copy_.reset();
  picture_.reset();
  atlas_.reset();
  GLTest::TearDown();
}

void DebrisDrawing::UsePicture(const std::vector<float>& picture) {
  // 8-bit storage rounds the float picture to steps of 1/255. Linear filtering blends neighbouring
  // texels when the 32×18 picture is scaled up to the 64×36 output.
  picture_ = std::make_unique<ProbeTexture>(kPictureWidth, kPictureHeight, picture, GL_RGBA8, GL_LINEAR);
}

void DebrisDrawing::UseAtlas(const std::vector<float>& atlas) {
  atlas_ = std::make_unique<ProbeTexture>(kAtlasWidth, kAtlasHeight, atlas, GL_RGBA8, GL_LINEAR);
}

std::vector<float> DebrisDrawing::Draw(const Pieces& pieces, const Material& m, const Frame& frame) {
  State state(pieces);
  const ProbeTarget tiles(kTilesX, kTilesY);
  // The cull runs first because DrawWith reads the tile list from tiles.texture().
  Cull(state, m, frame, tiles);
  const ProbeTarget target(kOutWidth, kOutHeight);
  glProgramUniform1i(plain_->id(), Location(*plain_, "fxTex"), 0);
  SetOutputRect(*plain_);
  kivtest::BindTexture(0, picture_->id());
  // The plain pass lays down the picture as the background that the pieces are drawn over.
  kivtest::DrawQuad(*plain_, target);
  kivtest::UnbindTextures(1);
  DrawWith(*draw_, state, m, frame, tiles.texture(), target);
  return target.read();
}

std::vector<float> DebrisDrawing::DrawEveryPiece(const Pieces& pieces, const Material& m, const Frame& frame) {
  State state(pieces);
  const ProbeTarget target(kOutWidth, kOutHeight);
  // Tile texture 0 selects a full-screen quad and binds no tileTex.
  DrawWith(*everyPiece_, state, m, frame, 0, target);
  return target.read();
}

std::vector<std::array<bool, kPieces>> DebrisDrawing::Listed(const Pieces& pieces, const Material& m,
                                                             const Frame& frame) {
  State state(pieces);
  const ProbeTarget tiles(kTilesX, kTilesY);
  Cull(state, m, frame, tiles);
  const std::vector<float> texels = tiles.read();
  std::vector<std::array<bool, kPieces>> listed(kTiles);
  for (size_t tile = 0; tile < listed.size(); ++tile)
    for (int i = 0; i < kPieces; ++i) {
      // Each tile texel carries four floats of 24 bits each, within the range where floats hold
      // integers exactly. Pieces 0–23 sit in red, 24–47 in green, and so on; piece 50 is channel
      // 2, bit 2.
      const uint32_t bits = static_cast<uint32_t>(texels[tile * 4 + i / 24]);
      listed[tile][i] = (bits >> (i % 24)) & 1u;
    }
  return listed;
}

std::vector<float> DebrisDrawing::PictureAlone() {
  ProbeTarget target(kOutWidth, kOutHeight);
  // Uses uniform() directly, so a missing src is not reported here.
  glProgramUniform1i(copy_->id(), copy_->uniform("src"), 0);
  kivtest::BindTexture(0, picture_->id());
  kivtest::DrawQuad(*copy_, target);
  kivtest::UnbindTextures(1);
  return target.read();
}

void DebrisDrawing::DrawTiles(const ProbeProgram& program, const ProbeTarget& target) {
  GLuint vao = 0;
  // An attribute-less vertex array is still bound for the draw; the vertex shader builds each
  // corner from its vertex number.
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
  glViewport(0, 0, target.width(), target.height());
  glUseProgram(program.id());
  // Two triangles per tile: with 4 × 3 tiles, 72 vertices.
  glDrawArrays(GL_TRIANGLES, 0, 6 * kTiles);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindVertexArray(0);
  glDeleteVertexArrays(1, &vao);
}

void DebrisDrawing::Cull(const State& state, const Material& m, const Frame& frame, const ProbeTarget& tiles) {
  const GLuint id = cull_->id();
  const char* const samplers[] = {"s0Tex", "s1Tex", "s2Tex", "s3Tex"};
  const GLuint textures[] = {state.s0.id(), state.s1.id(), state.s2.id(), state.s3.id()};
  // The state textures take units 0 to 3, in s0 to s3 order.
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
  // The quad covers the tile target, so each fragment writes one tile's list.
  kivtest::DrawQuad(*cull_, tiles);
  kivtest::UnbindTextures(4);
}

void DebrisDrawing::DrawWith(const ProbeProgram& program, const State& state, const Material& m, const Frame& frame,
                             GLuint tiles, const ProbeTarget& target) {
  const GLuint id = program.id();
  struct Sampler {
    const char* name;
    GLuint texture;
  };
  // Units are given in list order: fxTex 0, atlasTex 1, s0Tex to s3Tex 2 to 5, and tileTex 6 when
  // present.
  std::vector<Sampler> samplers = {{"fxTex", picture_->id()}, {"atlasTex", atlas_->id()}, {"s0Tex", state.s0.id()},
                                   {"s1Tex", state.s1.id()},  {"s2Tex", state.s2.id()},   {"s3Tex", state.s3.id()}};
  // The every-piece program has no tileTex, so binding it there would fail in Location.
  if (tiles != 0) samplers.push_back({"tileTex", tiles});
  GLuint unit = 0;
  for (const Sampler& s : samplers) {
    glProgramUniform1i(id, Location(program, s.name), static_cast<GLint>(unit));
    kivtest::BindTexture(unit++, s.texture);
  }
  const struct {
    const char* name;
    float value;
  } values[] = {{"aspect", frame.aspect}, {"ptime", frame.ptime}, {"lastDt", frame.lastDt}, {"mLife", m.mLife},
                {"mStretch", m.mStretch}, {"mExpand", m.mExpand}, {"mTwinkle", m.mTwinkle}, {"mAdditive", m.mAdditive},
                {"mQuant", m.mQuant},     {"mFlutA", m.mFlutA},   {"mFlutW", m.mFlutW}};
  for (const auto& v : values) glProgramUniform1f(id, Location(program, v.name), v.value);
  glProgramUniform1i(id, Location(program, "mShape"), m.mShape);
  SetOutputRect(program);
  if (tiles != 0) {
    // The grid is left fractional, 4 × 2.25 here, not rounded up like kTilesY, so the partial last
    // row keeps its true share.
    glProgramUniform2f(id, Location(program, "tileGrid"), float(kOutWidth) / kTilePixels,
                       float(kOutHeight) / kTilePixels);
    glProgramUniform1f(id, Location(program, "tilePixels"), float(kTilePixels));
    DrawTiles(program, target);
  } else {
    kivtest::DrawQuad(program, target);
  }
  // unit now equals the number of units bound, 6 or 7.
  kivtest::UnbindTextures(unit);
}

}  // namespace debristest
