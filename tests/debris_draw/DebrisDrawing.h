// The rig of the debris drawing tests: planted pieces, the materials'
// drawing fields, the effect picture and the atlas, and a fixture that runs
// the culling pass and the drawing pass on them as the pipeline does (or the
// drawing that tests every piece at every pixel, for comparison).
#pragma once
#include <GL/glew.h>

#include <array>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "GLProbe.h"
#include "GLTest.h"
#include "framework/passes/debris/DebrisMaterials.h"

namespace debristest {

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
constexpr int kTiles = kTilesX * kTilesY;

// Output pixel (32, 18), next to the frame centre, where perspective does
// not move a piece; the picture is opaque there.
constexpr int kCentreX = 32, kCentreY = 18;
// Output pixel (51, 18), uv (0.805, 0.514): the picture is transparent there.
constexpr int kClearX = 51, kClearY = 18;
inline float U(int x) { return (x + 0.5f) / kOutWidth; }
inline float V(int y) { return (y + 0.5f) / kOutHeight; }

// The drawing fields of a material row.
struct Material {
  const char* name;
  float mLife, mStretch, mExpand, mTwinkle, mAdditive, mQuant, mFlutA, mFlutW;
  int mShape;
};
// The ten material rows, in the order of the Material option.
extern const std::vector<Material> kMaterials;
const Material& MaterialNamed(const char* name);

// The programs' hash, for deciding on the CPU when a Digital piece blinks.
float H21(float a, float b);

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
Piece Alive(float u, float v, float z = 0.0f);
// A busy scene: live, dying and dead pieces everywhere, fast and slow, near
// and far, large and tiny, turned and tilted.
Pieces BusyPieces(std::mt19937& random);

// The frame values of a draw.
struct Frame {
  float aspect = kAspect;
  float ptime = 1.25f;
  float lastDt = 1.0f / 60.0f;
};
// The frame values the drawing is tried with, by name.
struct FrameSetting {
  const char* name;
  Frame frame;
  bool piecesShow;  // false: values the pipeline never sends, where only the output's validity counts
};
extern const std::vector<FrameSetting> kFrameSettings;

std::vector<float> Picture(int width, int height, const std::function<RGBA(int x, int y)>& texel);
// Premultiplied noise: opaque, transparent and partly covered texels.
std::vector<float> NoisyPicture(int width, int height, unsigned seed);

RGBA At(const std::vector<float>& picture, int x, int y);
float MaxDifference(const RGBA& a, const RGBA& b);
float MaxDifference(const std::vector<float>& a, const std::vector<float>& b);

// The effect picture starts as opaque blue over the left 19 of 32 columns
// (uv x below about 0.59) and transparent elsewhere; every tile of the atlas
// as the same opaque red snapshot.
class DebrisDrawing : public kivtest::GLTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The effect target is 8-bit RGBA with linear filtering, as in the pipeline.
  void UsePicture(const std::vector<float>& picture);
  void UseAtlas(const std::vector<float>& atlas);

  // Draws the pieces into a float target of the output size, so that any
  // colour above its alpha or outside 0..1 would show: the culling pass, the
  // picture alone, then the drawing pass over the tiles the culling listed.
  std::vector<float> Draw(const Pieces& pieces, const Material& m, const Frame& frame = {});
  // The same pieces drawn as before the culling, every piece at every pixel.
  std::vector<float> DrawEveryPiece(const Pieces& pieces, const Material& m, const Frame& frame = {});
  // The culling pass alone: per tile, the listed pieces.
  std::vector<std::array<bool, kPieces>> Listed(const Pieces& pieces, const Material& m, const Frame& frame = {});
  // The effect picture scaled to the output with no debris.
  std::vector<float> PictureAlone();
  // The drawing's geometry alone: six vertices per screen tile, made from
  // their numbers (a vertex array with no attributes).
  static void DrawTiles(const ProbeProgram& program, const ProbeTarget& target);

 private:
  struct State;
  void Cull(const State& state, const Material& m, const Frame& frame, const ProbeTarget& tiles);
  // `tiles` 0: the program that tests every piece (it has no tile list).
  void DrawWith(const ProbeProgram& program, const State& state, const Material& m, const Frame& frame, GLuint tiles,
                const ProbeTarget& target);

  std::unique_ptr<ProbeProgram> draw_, cull_, plain_, everyPiece_, copy_;
  std::unique_ptr<ProbeTexture> picture_, atlas_;
};

}  // namespace debristest
