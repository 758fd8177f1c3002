// Debris in the pipeline: when it is off nothing of it runs; which figures
// shed pieces and where; one piece's physics on a planted state against the
// formulas of drag, floor, walls, the kill box and life; the lifecycle
// (resize, GL release, a program that does not compile, a target that
// cannot be made).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "EffectHost.h"
#include "GLObjectCensus.h"
#include "GLProbe.h"
#include "media/Image.h"
#include "StrictHost.h"
#include "ffgl/ScopedBindings.h"
#include "framework/passes/debris/Debris.h"
#include "framework/passes/debris/DebrisMaterials.h"
#include "framework/passes/PassTexts.h"

namespace {

using kivfx::DebrisSet;
using kivfx::kDebrisMaterials;
using kivfx::kDebrisPieces;
using pipelinetest::EffectHost;
using pipelinetest::RGBA;
using pipelinetest::TestEffect;

// `Material` option values.
constexpr float kNone = 0, kAuto = 1, kSolid = 3, kWater = 5, kLight = 8;
const kivfx::DebrisMaterial& kSolidRow = kDebrisMaterials[1];
const kivfx::DebrisMaterial& kLightRow = kDebrisMaterials[6];

// The effect picture: opaque grey on the left half, transparent on the right.
const char* const kLeftHalfBody =
    "void main() { fragColor = i_uv.x < 0.5 ? vec4( 0.5, 0.4, 0.3, 1.0 ) : vec4( 0.0 ); }\n";
// Nothing opaque: no piece can break off.
const char* const kClearBody = "void main() { fragColor = vec4( 0.0 ); }\n";
// An opaque gradient.
const char* const kGradientBody =
    "void main() { fragColor = vec4( i_uv.x, i_uv.y, 0.5, 1.0 ); }\n";

class DebrisEffect : public TestEffect {
 public:
  explicit DebrisEffect(const Options& options) : TestEffect(options) {}
  void UseTexts(const kivfx::DebrisProgramTexts& texts) { UseDebrisProgramTexts(texts); }
};

std::unique_ptr<DebrisEffect> Effect(const char* body, bool frameworkMotion = true) {
  TestEffect::Options options;
  options.body = body;
  options.ownMotionSens = !frameworkMotion;
  return std::make_unique<DebrisEffect>(options);
}

class DebrisGLTest : public kivtest::GLTest {};

// One piece: its four stages.
struct Piece {
  RGBA s0{}, s1{}, s2{}, s3{};
  float x() const { return s0[0]; }
  float y() const { return s0[1]; }
  float life() const { return s1[0]; }
  bool spawned() const { return s2[2] > 0.5f; }
};

std::vector<Piece> ReadPieces(const DebrisSet& set) {
  std::vector<Piece> pieces(kDebrisPieces);
  for (int stage = 0; stage < 4; ++stage) {
    const std::vector<float> texels = pipelinetest::ReadTarget(set.stages[stage]);
    EXPECT_EQ(texels.size(), static_cast<size_t>(kDebrisPieces * 4));
    for (int i = 0; i < kDebrisPieces && texels.size() == kDebrisPieces * 4u; ++i) {
      RGBA& out = stage == 0 ? pieces[i].s0 : stage == 1 ? pieces[i].s1 : stage == 2 ? pieces[i].s2 : pieces[i].s3;
      for (int c = 0; c < 4; ++c) out[c] = texels[i * 4 + c];
    }
  }
  return pieces;
}

// Writes the piece into texel `index` of the set's four stages.
void Plant(const DebrisSet& set, int index, const Piece& piece) {
  const RGBA* stages[] = {&piece.s0, &piece.s1, &piece.s2, &piece.s3};
  for (int stage = 0; stage < 4; ++stage) {
    ffglex::Scoped2DTextureBinding bound(set.stages[stage].GetTexture());
    glTexSubImage2D(GL_TEXTURE_2D, 0, index, 0, 1, 1, GL_RGBA, GL_FLOAT, stages[stage]->data());
  }
}

int LivePieces(const std::vector<Piece>& pieces) {
  int live = 0;
  for (const Piece& p : pieces) live += p.life() > 0.0f;
  return live;
}

// A person (alpha 1) in the rectangle, nothing elsewhere.
std::unique_ptr<kivtest::ProbeTexture> Figure(int width, int height, int left, int right, int bottom, int top) {
  return pipelinetest::MakeInput(width, height, [=](int x, int y) {
    return x >= left && x < right && y >= bottom && y < top ? RGBA{0.7f, 0.7f, 0.7f, 1.0f} : RGBA{0, 0, 0, 0};
  });
}

// Material "None" with Debris 1 and Debris at or below 0.001 with any
// material: exactly the effect's own picture, and no debris pass, program or
// target.
TEST_F(DebrisGLTest, OffDrawsTheEffectAloneAndRunsNothing) {
  auto input = Figure(48, 27, 10, 30, 5, 22);
  EffectHost reference(Effect(kGradientBody), 48, 27);
  reference.Set("Material", kNone);
  ASSERT_TRUE(reference.Frame(*input));
  const std::vector<float> expected = reference.host().read();

  const struct {
    float material, amount;
  } cases[] = {{kNone, 1.0f}, {kSolid, 0.001f}, {kAuto, 0.0f}, {kLight, -1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE("Material " + std::to_string(c.material) + ", Debris " + std::to_string(c.amount));
    EffectHost host(Effect(kGradientBody), 48, 27);
    host.Set("Material", c.material);
    host.Set("Debris", c.amount);
    for (int frame = 0; frame < 2; ++frame) {
      host.SetTime(frame / 30.0);
      ASSERT_TRUE(host.Frame(*input));
    }
    const kivfx::Debris& debris = host.pipeline().debris;
    EXPECT_EQ(host.pipeline().lastFrame.MainCase(), kivfx::MainPassCase::Direct);
    EXPECT_EQ(debris.FrameCounter(), 0u) << "a debris pass ran";
    EXPECT_FALSE(debris.ProgramsReady());
    EXPECT_EQ(debris.EffectTarget(), nullptr);
    EXPECT_FALSE(debris.Current().Exists());
    EXPECT_EQ(host.host().read(), expected);
  }
}

// A still figure sheds nothing, and with every piece dead the output is the
// effect picture (scaled to the output when the render scale is below 1).
TEST_F(DebrisGLTest, StillFigureShedsNothingAndTheOutputIsTheEffectPicture) {
  auto input = Figure(64, 32, 16, 40, 4, 28);
  for (const float renderScale : {1.0f, 3.0f}) {  // "Full", "50%"
    SCOPED_TRACE(renderScale);
    EffectHost off(Effect(kLeftHalfBody), 64, 32);
    off.Set("Render_Scale", renderScale);
    EffectHost on(Effect(kLeftHalfBody), 64, 32);
    on.Set("Render_Scale", renderScale);
    on.Set("Material", kSolid);
    on.Set("Debris", 1.0f);
    for (int frame = 0; frame < 6; ++frame) {
      off.SetTime(frame / 30.0);
      on.SetTime(frame / 30.0);
      ASSERT_TRUE(off.Frame(*input));
      ASSERT_TRUE(on.Frame(*input));
      ASSERT_EQ(on.pipeline().lastFrame.MainCase(), kivfx::MainPassCase::Debris);
      EXPECT_EQ(LivePieces(ReadPieces(on.pipeline().debris.Current())), 0) << "frame " << frame;
    }
    EXPECT_EQ(on.pipeline().debris.FrameCounter(), 6u);
    EXPECT_EQ(on.pipeline().debris.StoredSize(), renderScale == 1.0f ? (kivfx::PixelSize{64, 32})
                                                                      : (kivfx::PixelSize{32, 16}));
    const std::vector<float> expected = off.host().read(), actual = on.host().read();
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) ASSERT_NEAR(actual[i], expected[i], 1.5f / 255.0f) << i;
  }
}

// The drawing pass fills the host viewport, origin included, and nothing
// around it.
TEST_F(DebrisGLTest, DrawsInsideTheHostViewportOnly) {
  auto input = Figure(32, 32, 8, 24, 4, 28);
  EffectHost host(Effect(kGradientBody), 48, 32);
  host.Set("Material", kAuto);
  host.Set("Debris", 1.0f);
  const RGBA kHostColour{0.0f, 0.0f, 1.0f, 1.0f};
  host.ClearHost(kHostColour);
  host.SetHostViewport(6, 4, 30, 20);
  ASSERT_TRUE(host.Frame(*input));
  ASSERT_EQ(host.pipeline().lastFrame.MainCase(), kivfx::MainPassCase::Debris);
  EXPECT_EQ(host.pipeline().debris.StoredSize(), (kivfx::PixelSize{30, 20}));
  // One screen tile per 16 x 16 pixels of the viewport, the last ones cut short.
  EXPECT_EQ(host.pipeline().debris.Tiles().GetWidth(), 2);
  EXPECT_EQ(host.pipeline().debris.Tiles().GetHeight(), 2);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) {
      const bool inside = x >= 6 && x < 36 && y >= 4 && y < 24;
      const RGBA pixel = host.host().at(x, y);
      if (!inside) {
        ASSERT_EQ(pixel, kHostColour) << x << ", " << y;
      } else {
        ASSERT_NEAR(pixel[3], 1.0f, 1e-6f) << x << ", " << y;  // the opaque gradient
        ASSERT_NEAR(pixel[0], (x - 6 + 0.5f) / 30.0f, 1.5f / 255.0f) << x << ", " << y;
      }
    }
}

// A figure that moves fast sheds pieces from its outline, and only where the
// effect picture is opaque (the left half); each new piece takes the picture
// with it into its atlas tile.
TEST_F(DebrisGLTest, MovingFigureShedsFromItsOutlineWhereThePictureIsOpaque) {
  constexpr int kW = 64, kH = 32;
  EffectHost host(Effect(kLeftHalfBody), kW, kH);
  host.Set("Material", kSolid);
  host.Set("Debris", 1.0f);
  const kivfx::Debris& debris = host.pipeline().debris;
  int spawnedSeen = 0;
  for (int frame = 0; frame < 10; ++frame) {
    // A figure 24 pixels wide sweeping right by 3 pixels a frame.
    auto input = Figure(kW, kH, 2 + 3 * frame, 26 + 3 * frame, 4, 28);
    host.SetTime(frame / 60.0);
    ASSERT_TRUE(host.Frame(*input));
    const std::vector<Piece> pieces = ReadPieces(debris.Current());
    const std::vector<float> field = pipelinetest::ReadTarget(host.pipeline().fields.Targets().maskField.Newest());
    const int fw = host.pipeline().fields.Targets().size.width, fh = host.pipeline().fields.Targets().size.height;
    const std::vector<float> atlas = pipelinetest::ReadTarget(debris.Current().atlas);
    for (int i = 0; i < kDebrisPieces; ++i) {
      const Piece& p = pieces[i];
      if (!p.spawned()) continue;
      ++spawnedSeen;
      SCOPED_TRACE("piece " + std::to_string(i) + " at " + std::to_string(p.x()) + ", " + std::to_string(p.y()));
      EXPECT_EQ(p.life(), 1.0f);
      EXPECT_LT(p.x(), 0.5f + 1e-3f) << "broke off where the picture is transparent";
      const int fx = std::min(fw - 1, static_cast<int>(p.x() * fw));
      const int fy = std::min(fh - 1, static_cast<int>(p.y() * fh));
      const float wide = pipelinetest::TexelAt(field, fw, fx, fy)[2];
      EXPECT_NEAR(wide, 0.5f, 0.36f) << "not on the outline";
      EXPECT_GE(p.s2[0], 0.4f * kSolidRow.mSizeMin - 1e-6f);
      EXPECT_LE(p.s2[0], 2.0f * kSolidRow.mSizeMax + 1e-6f);
      // The centre of its tile holds the opaque picture it broke off from.
      const int tx = (i % 12) * 32 + 16, ty = (i / 12) * 32 + 16;
      EXPECT_GT(pipelinetest::TexelAt(atlas, 384, tx, ty)[3], 0.5f) << "the tile took no picture";
    }
  }
  EXPECT_GT(spawnedSeen, 0) << "a moving figure shed nothing";
  EXPECT_GT(LivePieces(ReadPieces(debris.Current())), 0);
}

// A host may send any float: huge amounts keep every piece's state finite.
TEST_F(DebrisGLTest, HugeParameterValuesKeepThePiecesFinite) {
  constexpr int kW = 64, kH = 32;
  EffectHost host(Effect(kLeftHalfBody), kW, kH);
  host.Set("Material", kSolid);
  for (const char* name : {"Debris", "Collide", "Inertia", "Ground"}) host.Set(name, 1e30f);
  int live = 0;
  for (int frame = 0; frame < 6; ++frame) {
    auto input = Figure(kW, kH, 2 + 4 * frame, 26 + 4 * frame, 4, 28);
    host.SetTime(frame / 60.0);
    ASSERT_TRUE(host.Frame(*input));
    const std::vector<Piece> pieces = ReadPieces(host.pipeline().debris.Current());
    live = LivePieces(pieces);
    for (int i = 0; i < kDebrisPieces; ++i)
      for (const RGBA* stage : {&pieces[i].s0, &pieces[i].s1, &pieces[i].s2, &pieces[i].s3})
        for (float value : *stage) ASSERT_TRUE(std::isfinite(value)) << "piece " << i << " in frame " << frame;
  }
  EXPECT_GT(live, 0);
}

// Drips: a still figure with a dripping material sheds slow pieces from the
// parts of its outline that face down; without drips it sheds nothing.
TEST_F(DebrisGLTest, StillFigureDripsOnlyWithADrippingMaterial) {
  constexpr int kW = 64, kH = 32;
  auto input = Figure(kW, kH, 12, 52, 12, 32);  // its lower edge at y = 12 px (uv 0.375)
  for (const float material : {kWater, kSolid}) {
    SCOPED_TRACE(material);
    EffectHost host(Effect(kGradientBody, /*frameworkMotion=*/false), kW, kH);
    host.Set("Material", material);
    host.Set("Debris", 1.0f);
    int drips = 0;
    for (int frame = 0; frame < 8; ++frame) {
      host.SetTime(frame / 60.0);
      ASSERT_TRUE(host.Frame(*input));
      for (const Piece& p : ReadPieces(host.pipeline().debris.Current())) {
        if (!p.spawned()) continue;
        ++drips;
        EXPECT_EQ(p.s0[2], 0.0f);
        EXPECT_FLOAT_EQ(p.s0[3], -0.05f) << "a drip starts slowly downwards";
        EXPECT_EQ(p.s3[1], 0.0f) << "a drip is not thrown in depth";
        EXPECT_NEAR(p.y(), 0.375f, 0.1f) << "not on the lower edge";
      }
    }
    if (material == kWater) {
      EXPECT_GT(drips, 0) << "water did not drip";
    } else {
      EXPECT_EQ(drips, 0) << "a still figure shed solid pieces";
    }
  }
}

// "Kiv Lumivane" in the strict host with every material over a figure that
// moves: every call leaves the host's state as it was, and the output is valid
// premultiplied colour.
TEST_F(DebrisGLTest, LumivaneWithEveryMaterialThroughTheStrictHost) {
  constexpr int kW = 48, kH = 27;
  const char* const kMaterials[] = {"Auto",    "Fragment", "Solid", "Leaf Paper", "Water",    "Viscous",
                                    "Gas Fire", "Light",    "Sparks", "Sand Dust", "Digital"};
  for (const char* material : kMaterials) {
    SCOPED_TRACE(material);
    kivtest::StrictHost host(kW, kH);
    host.Set(std::string("Material=") + material);
    host.Set("Debris=1");
    for (int frame = 0; frame < 3; ++frame) {
      ffglhost::Image input(kW, kH);
      const int left = 6 + 4 * frame;
      for (int y = 3; y < 24; ++y)
        for (int x = left; x < left + 14; ++x) {
          uint8_t* p = input.pixel(x, y);
          p[0] = p[1] = p[2] = 200;
          p[3] = 255;
        }
      ASSERT_TRUE(host.Process(input, 1.0 + frame / 30.0));
    }
    const ffglhost::Image output = host.output();
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint8_t* p = output.pixel(x, y);
        ASSERT_TRUE(p[0] <= p[3] && p[1] <= p[3] && p[2] <= p[3]) << x << ", " << y;
      }
  }
}

// ---------------------------------------------------------------------------
// One piece on a planted state. The effect picture is clear, so nothing
// spawns; there is no body unless a test draws one. The expected values
// follow the formulas of the simulation, in double precision.

struct Expected {
  double px, py, vx, vy, life, z, ang, tilt;
};

// One step of a live piece away from the body (no turbulence).
Expected FreeStep(const Piece& p, const kivfx::DebrisMaterial& m, double dt, double collide, double ground) {
  const double sizeMid = 0.5 * (m.mSizeMin + m.mSizeMax);
  const double tau = m.mTau * std::clamp(p.s2[0] / std::max(sizeMid, 1e-4), 0.35, 2.8);
  const double k = std::exp(-dt / tau);
  const double gvy = -p.s1[1] * tau;
  Expected e{};
  e.vx = p.s0[2] * k;
  e.vy = gvy + (p.s0[3] - gvy) * k;
  e.px = p.s0[0] + p.s0[2] * tau * (1 - k);
  e.py = p.s0[1] + gvy * dt + (p.s0[3] - gvy) * tau * (1 - k);
  const double mc = m.mCollide * collide;
  double tilt = p.s3[2], spin = p.s1[3], tspd = p.s3[3];
  if (ground > 0.5 && mc > 0 && p.s1[1] > 0.05) {
    const double fy = 0.03 + 0.5 * p.s2[0];
    if (e.py < fy) {
      e.py = fy;
      if (e.vy < 0) {
        e.vy = -e.vy * m.mRest;
        if (e.vy < 0.06) e.vy = 0;
        e.vx *= 1 - 0.7 * m.mFric;
        spin *= 0.4;
        tspd *= 0.3;
      }
      e.vx *= std::exp(-dt * 6 * m.mFric);
      tilt += (std::floor(tilt / 3.14159 + 0.5) * 3.14159 - tilt) * 0.25;
    }
  }
  if (mc > 0) {
    if (e.px < 0 && e.vx < 0) e.px = 0, e.vx = -e.vx * m.mRest;
    if (e.px > 1 && e.vx > 0) e.px = 1, e.vx = -e.vx * m.mRest;
  }
  e.z = std::clamp(p.s3[0] + p.s3[1] * k * dt, -1.1, 3.0);
  e.ang = p.s1[2] + spin * dt;
  e.tilt = tilt + tspd * dt;
  const double lifeS = p.s2[3] > 0.1 ? p.s2[3] : 1.0;
  e.life = p.s1[0] - dt / (m.mLife * lifeS);
  if (e.px < -0.2 || e.px > 1.2 || e.py < -0.2 || e.py > 1.35) e.life = 0;
  return e;
}

Piece MakePiece(float x, float y, float vx, float vy, float grav, float size = 0.021f) {
  Piece p;
  p.s0 = {x, y, vx, vy};
  p.s1 = {0.9f, grav, 0.3f, 2.0f};  // life, gravity, angle, spin
  p.s2 = {size, 11.0f, 0.0f, 1.0f};
  p.s3 = {0.5f, 0.2f, 0.1f, 1.0f};  // behind the body's depth
  return p;
}

// Runs one debris frame first (it makes the sets), plants `piece` as piece 0
// and runs `steps` frames of `dt` seconds each; returns piece 0.
Piece Simulate(EffectHost& host, const kivtest::ProbeTexture& input, const Piece& piece, double dt, int steps = 1) {
  double t = 10.0;
  host.SetTime(t);
  EXPECT_TRUE(host.Frame(input));
  const kivfx::Debris& debris = host.pipeline().debris;
  EXPECT_TRUE(debris.Current().Exists());
  Plant(debris.Current(), 0, piece);
  for (int i = 0; i < steps; ++i) {
    t += dt;
    host.SetTime(t);
    EXPECT_TRUE(host.Frame(input));
  }
  EXPECT_EQ(host.pipeline().lastFrame.MainCase(), kivfx::MainPassCase::Debris);
  return ReadPieces(debris.Current())[0];
}

TEST_F(DebrisGLTest, OnePieceFollowsDragFloorWallsKillBoxAndLife) {
  auto empty = pipelinetest::UniformInput(16, 16, {0, 0, 0, 0});
  const double dt = 1.0 / 60.0;
  const float fy = 0.03f + 0.5f * 0.021f;
  const struct {
    const char* name;
    float material;
    const kivfx::DebrisMaterial& row;
    float ground;
    Piece piece;
  } cases[] = {
      {"drag towards the terminal velocity", kSolid, kSolidRow, 1.0f, MakePiece(0.5f, 0.7f, 0.3f, 0.8f, 4.9f)},
      {"a big piece falls faster", kSolid, kSolidRow, 1.0f, MakePiece(0.5f, 0.7f, 0.0f, 0.0f, 4.9f, 0.06f)},
      {"floor bounce with mRest", kSolid, kSolidRow, 1.0f, MakePiece(0.4f, fy + 0.001f, 0.5f, -2.0f, 4.9f)},
      {"settles below 0.06", kSolid, kSolidRow, 1.0f, MakePiece(0.4f, fy + 0.0005f, 0.5f, -0.1f, 4.9f)},
      {"left wall", kSolid, kSolidRow, 1.0f, MakePiece(0.001f, 0.6f, -2.0f, 0.0f, 4.9f)},
      {"right wall", kSolid, kSolidRow, 1.0f, MakePiece(0.999f, 0.6f, 2.0f, 0.0f, 4.9f)},
      {"no floor at Ground 0.5", kSolid, kSolidRow, 0.5f, MakePiece(0.4f, fy + 0.001f, 0.5f, -2.0f, 4.9f)},
      {"falls out of the frame", kSolid, kSolidRow, 0.0f, MakePiece(0.4f, -0.19f, 0.0f, -2.0f, 4.9f)},
      {"leaves through the right of the box", kLight, kLightRow, 1.0f, MakePiece(1.19f, 0.5f, 3.0f, 0.0f, 0.0f)},
      {"Light passes the floor", kLight, kLightRow, 1.0f, MakePiece(0.4f, fy + 0.001f, 0.0f, -2.0f, 0.1f)},
      {"Light passes the side", kLight, kLightRow, 1.0f, MakePiece(0.001f, 0.5f, -2.0f, 0.0f, 0.0f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EffectHost host(Effect(kClearBody), 32, 18);
    host.Set("Material", c.material);
    host.Set("Debris", 1.0f);
    host.Set("Ground", c.ground);
    Piece start = c.piece;
    start.s2[3] = 1.5f;  // its own life scale
    const Piece after = Simulate(host, *empty, start, dt);
    const Expected e = FreeStep(start, c.row, dt, 1.0, c.ground);
    EXPECT_NEAR(after.x(), e.px, 2e-5);
    EXPECT_NEAR(after.y(), e.py, 2e-5);
    if (c.row.mTurb == 0.0f) {  // the turbulence kick changes the velocity only
      EXPECT_NEAR(after.s0[2], e.vx, 2e-4);
      EXPECT_NEAR(after.s0[3], e.vy, 2e-4);
    }
    EXPECT_NEAR(after.life(), e.life, 1e-5);
    EXPECT_NEAR(after.s3[0], e.z, 1e-5);
    EXPECT_NEAR(after.s1[2], e.ang, 1e-5);
    EXPECT_NEAR(after.s3[2], e.tilt, 1e-5);
    EXPECT_EQ(after.s2[0], start.s2[0]) << "the size changed";
    EXPECT_EQ(after.s2[2], 0.0f) << "a live piece is not new";
  }
}

// A piece whose state is not a finite number, in any stage, dies in the next
// step with a finite state: no screen tile lists it (else the drawing would
// run over the whole output until the piece respawned) and it draws nothing.
TEST_F(DebrisGLTest, APieceWhoseStateIsNotFiniteDiesAndNoTileListsIt) {
  auto empty = pipelinetest::UniformInput(16, 16, {0, 0, 0, 0});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    int stage, channel;
    float value;
  } cases[] = {
      {"position NaN", 0, 0, nan},        {"velocity infinite", 0, 3, inf}, {"life NaN", 1, 0, nan},
      {"angle -infinite", 1, 2, -inf},    {"size infinite", 2, 0, inf},     {"depth NaN", 3, 0, nan},
      {"tilt speed infinite", 3, 3, inf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EffectHost host(Effect(kClearBody), 32, 18);
    host.Set("Material", kSolid);
    host.Set("Debris", 1.0f);
    Piece start = MakePiece(0.5f, 0.5f, 0.1f, 0.0f, 4.9f);
    RGBA* stages[] = {&start.s0, &start.s1, &start.s2, &start.s3};
    (*stages[c.stage])[c.channel] = c.value;
    const Piece after = Simulate(host, *empty, start, 1.0 / 60.0);
    for (const RGBA* stage : {&after.s0, &after.s1, &after.s2, &after.s3})
      for (float value : *stage) EXPECT_TRUE(std::isfinite(value)) << "the state stayed not finite";
    EXPECT_EQ(after.life(), 0.0f);
    const std::vector<float> tiles = pipelinetest::ReadTarget(host.pipeline().debris.Tiles());
    EXPECT_EQ(std::count(tiles.begin(), tiles.end(), 0.0f), static_cast<long>(tiles.size())) << "a tile lists a piece";
    const std::vector<float> picture = host.host().read();
    EXPECT_EQ(std::count(picture.begin(), picture.end(), 0.0f), static_cast<long>(picture.size()))
        << "the piece drew something";
  }
}

// The drag is solved exactly: two steps of 1/60 s end where one of 1/30 s does.
TEST_F(DebrisGLTest, DragDoesNotDependOnTheFrameRate) {
  auto empty = pipelinetest::UniformInput(16, 16, {0, 0, 0, 0});
  const Piece start = MakePiece(0.3f, 0.9f, 0.4f, 1.2f, 4.9f);
  Piece ends[2];
  for (int steps = 1; steps <= 2; ++steps) {
    EffectHost host(Effect(kClearBody), 32, 18);
    host.Set("Material", kSolid);
    host.Set("Debris", 1.0f);
    ends[steps - 1] = Simulate(host, *empty, start, 1.0 / 30.0 / steps, steps);
  }
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(ends[0].s0[c], ends[1].s0[c], 1e-4) << "channel " << c;
  EXPECT_NEAR(ends[0].life(), ends[1].life(), 1e-5);
}

// Inside the body, at its depth and old enough, a colliding piece is pushed
// back out; Light passes through as if there were no body.
TEST_F(DebrisGLTest, OnlyCollidingMaterialsBounceOffTheBody) {
  auto body = Figure(64, 32, 16, 48, 0, 32);  // a wide block, piece at its left third
  const double dt = 1.0 / 60.0;
  for (const float material : {kSolid, kLight}) {
    SCOPED_TRACE(material);
    const kivfx::DebrisMaterial& row = material == kSolid ? kSolidRow : kLightRow;
    EffectHost host(Effect(kClearBody), 64, 32);
    host.Set("Material", material);
    host.Set("Debris", 1.0f);
    for (int frame = 0; frame < 4; ++frame) {  // let the mask field settle
      host.SetTime(frame / 60.0);
      ASSERT_TRUE(host.Frame(*body));
    }
    Piece start = MakePiece(0.3f, 0.6f, 0.5f, 0.0f, 0.0f);
    start.s1[0] = 0.5f;  // old enough
    start.s3 = {0.0f, 0.0f, 0.0f, 0.0f};  // at the body's depth
    const Piece after = Simulate(host, *body, start, dt);
    const Expected free = FreeStep(start, row, dt, 1.0, 1.0);
    if (material == kLight) {
      EXPECT_NEAR(after.x(), free.px, 2e-5) << "Light was pushed by the body";
      EXPECT_NEAR(after.y(), free.py, 2e-5);
    } else {
      EXPECT_LT(after.x(), free.px - 1e-3) << "not pushed out towards the near outline";
    }
  }
}

// ---------------------------------------------------------------------------
// Lifecycle.

// A new output size re-acquires the effect target and the tile list only: the
// pieces stay where they are in uv space, in the same state textures.
TEST_F(DebrisGLTest, ResizeKeepsThePiecesInUvSpace) {
  auto empty = pipelinetest::UniformInput(16, 16, {0, 0, 0, 0});
  EffectHost host(Effect(kClearBody), 64, 36);
  host.Set("Material", kLight);
  host.Set("Debris", 1.0f);
  host.SetTime(1.0);
  ASSERT_TRUE(host.Frame(*empty));
  const kivfx::Debris& debris = host.pipeline().debris;
  const GLuint stateTextures[2] = {debris.Current().stages[0].GetTexture(), debris.Next().stages[0].GetTexture()};
  Piece still = MakePiece(0.25f, 0.75f, 0.0f, 0.0f, 0.0f);
  Plant(debris.Current(), 7, still);

  host.SetHostViewport(0, 0, 30, 50);
  host.SetTime(1.0 + 1.0 / 60.0);
  ASSERT_TRUE(host.Frame(*empty));
  EXPECT_EQ(debris.StoredSize(), (kivfx::PixelSize{30, 50}));
  ASSERT_NE(debris.EffectTarget(), nullptr);
  EXPECT_EQ(debris.EffectTarget()->GetWidth(), 30);
  EXPECT_EQ(debris.Tiles().GetWidth(), 2);
  EXPECT_EQ(debris.Tiles().GetHeight(), 4);
  const Piece after = ReadPieces(debris.Current())[7];
  EXPECT_EQ(after.x(), 0.25f);
  EXPECT_EQ(after.y(), 0.75f);
  EXPECT_GT(after.life(), 0.0f);
  EXPECT_EQ(debris.Current().stages[0].GetTexture(), stateTextures[1]) << "the state was made anew";
  EXPECT_EQ(debris.Next().stages[0].GetTexture(), stateTextures[0]);
}

class DebrisLifecycleGLTest : public kivtest::OwnContextGLTest {};

// The GL release frees the programs, the eleven targets, the simulation's two
// framebuffers and the effect target;
// the set index, particle time and frame counter carry on, and the next
// frame with debris starts from all pieces dead.
TEST_F(DebrisLifecycleGLTest, ReleaseFreesEverythingAndTheNextStartHasNoPieces) {
  auto empty = pipelinetest::UniformInput(16, 16, {0, 0, 0, 0});
  const kivtest::GLObjectCensus before = kivtest::GLObjectCensus::Take();
  auto host = std::make_unique<EffectHost>(Effect(kClearBody), 40, 24);
  host->Set("Material", kAuto);
  host->Set("Debris", 1.0f);
  for (int frame = 0; frame < 3; ++frame) {
    host->SetTime(frame / 60.0);
    ASSERT_TRUE(host->Frame(*empty));
  }
  const kivfx::Debris& debris = host->pipeline().debris;
  ASSERT_TRUE(debris.ProgramsReady());
  Plant(debris.Current(), 3, MakePiece(0.5f, 0.5f, 0.0f, 0.0f, 0.0f));
  const int setIndex = debris.SetIndex();
  const float particleTime = debris.ParticleTime();
  EXPECT_EQ(debris.FrameCounter(), 3u);

  host->ReleaseGL();
  EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(before), host->HostObjects())
      << "the GL release left objects behind";
  EXPECT_FALSE(debris.ProgramsReady());
  EXPECT_EQ(debris.EffectTarget(), nullptr);
  EXPECT_FALSE(debris.Current().Exists());
  EXPECT_FALSE(debris.Next().Exists());
  EXPECT_FALSE(debris.Tiles().Exists());
  EXPECT_EQ(debris.TileGeometry(), 0u);
  EXPECT_EQ(debris.StoredSize(), (kivfx::PixelSize{}));
  EXPECT_EQ(debris.SetIndex(), setIndex);
  EXPECT_EQ(debris.ParticleTime(), particleTime);
  EXPECT_EQ(debris.FrameCounter(), 3u);

  ASSERT_TRUE(host->InitGL());
  host->SetTime(5.0);
  ASSERT_TRUE(host->Frame(*empty));
  EXPECT_EQ(host->pipeline().lastFrame.MainCase(), kivfx::MainPassCase::Debris);
  EXPECT_EQ(LivePieces(ReadPieces(debris.Current())), 0) << "a piece survived the GL release";
  EXPECT_EQ(debris.FrameCounter(), 4u);
  host.reset();
  EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(before), "");
}

// A debris program that does not compile switches debris off until the GL
// release: frames draw without debris, and nothing is compiled again even
// when the text would compile now.
TEST_F(DebrisLifecycleGLTest, ADebrisProgramThatFailsSwitchesDebrisOffUntilTheRelease) {
  auto input = Figure(32, 18, 8, 24, 2, 16);
  EffectHost reference(Effect(kGradientBody), 32, 18);
  ASSERT_TRUE(reference.Frame(*input));
  const std::vector<float> expected = reference.host().read();

  const kivtest::GLObjectCensus before = kivtest::GLObjectCensus::Take();
  const char* const kBroken = "#version 410 core\nvoid main() { this is not GLSL }\n";
  const kivfx::DebrisProgramTexts built = kivfx::DebrisProgramTexts::Built();
  kivfx::DebrisProgramTexts broken[] = {built, built, built, built};
  broken[0].debrisSim = kBroken;
  broken[1].debrisAtlas = kBroken;
  broken[2].debrisCull = kBroken;
  broken[3].debrisPlain = kBroken;
  for (const kivfx::DebrisProgramTexts& texts : broken) {
    SCOPED_TRACE(&texts - broken);
    auto effect = Effect(kGradientBody);
    DebrisEffect& debrisEffect = *effect;
    EffectHost host(std::move(effect), 32, 18);
    debrisEffect.UseTexts(texts);
    host.Set("Material", kSolid);
    host.Set("Debris", 1.0f);
    const kivfx::Debris& debris = host.pipeline().debris;
    for (int frame = 0; frame < 2; ++frame) {
      ASSERT_TRUE(host.Frame(*input));
      EXPECT_EQ(host.pipeline().lastFrame.MainCase(), kivfx::MainPassCase::Direct);
      EXPECT_TRUE(host.pipeline().switches.IsOffUntilRelease(kivfx::Feature::Debris));
      EXPECT_FALSE(debris.ProgramsReady()) << "a half-compiled set of programs is kept";
      EXPECT_EQ(debris.EffectTarget(), nullptr);
      EXPECT_EQ(host.host().read(), expected);
      debrisEffect.UseTexts(built);  // no retry, even though it would compile now
    }
    host.ReleaseGL();
    EXPECT_FALSE(host.pipeline().switches.IsOffUntilRelease(kivfx::Feature::Debris))
        << "the GL release switches it on again";
    ASSERT_TRUE(host.InitGL());
    ASSERT_TRUE(host.Frame(*input));
    EXPECT_EQ(host.pipeline().lastFrame.MainCase(), kivfx::MainPassCase::Debris) << "not tried again after the release";
  }
  EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(before), "");
}

// The debris programs share their numbers with the C++ side through
// debris_common.glsl: read back from a compiled program, they are the C++
// constants, the shape ids those of the material table.
TEST_F(DebrisGLTest, SharedDebrisConstantsAreTheCppOnes) {
  const std::string readBack =
      std::string(kDebrisCommon) +
      "out vec4 fragColor;\n"
      "void main() {\n"
      "  int x = int(gl_FragCoord.x);\n"
      "  if (x == 0) fragColor = vec4(float(kPieces), kAtlasTiles, float(kPiecesPerChannel));\n"
      "  else if (x == 1) fragColor = vec4(kCamera, kFloorY, float(kAtlasColumns), float(kAtlasRows));\n"
      "  else if (x == 2) fragColor = vec4(kShapeShard, kShapePolygon, kShapeLeaf, kShapeDrop);\n"
      "  else if (x == 3) fragColor = vec4(kShapeCloud, kShapeLight, kShapeSpark, kShapeGrain);\n"
      "  else fragColor = vec4(kShapeBlock, 0.0, 0.0, 0.0);\n"
      "}\n";
  const kivtest::ProbeProgram program(kQuadVS, readBack);
  ASSERT_TRUE(program.valid()) << program.log();
  const kivtest::ProbeTarget target(5, 1);
  kivtest::DrawQuad(program, target);
  const std::vector<float> texels = target.read();
  using kivfx::DebrisShape;
  auto id = [](DebrisShape shape) { return static_cast<float>(static_cast<int>(shape)); };
  // clang-format off
  const std::vector<float> expected = {
      float(kDebrisPieces), float(kivfx::kDebrisAtlasColumns), float(kivfx::kDebrisAtlasRows),
      float(kivfx::kDebrisPiecesPerTileChannel),
      kivfx::kDebrisCamera, kivfx::kDebrisFloor, float(kivfx::kDebrisAtlasColumns), float(kivfx::kDebrisAtlasRows),
      id(DebrisShape::Shard), id(DebrisShape::Polygon), id(DebrisShape::Leaf), id(DebrisShape::Drop),
      id(DebrisShape::Cloud), id(DebrisShape::Light), id(DebrisShape::Spark), id(DebrisShape::Grain),
      id(DebrisShape::Block), 0.0f, 0.0f, 0.0f};
  // clang-format on
  EXPECT_EQ(texels, expected);
  // Every piece's state fits the tile list's channels, and the atlas holds a tile per piece.
  EXPECT_EQ(kDebrisPieces, 4 * kivfx::kDebrisPiecesPerTileChannel);
  EXPECT_EQ(kDebrisPieces, kivfx::kDebrisAtlasColumns * kivfx::kDebrisAtlasRows);
}

// The simulation as one draw into the four stages writes the very bits of
// the program that drew one stage per draw (each draw running the whole
// step), for every material, over busy states: spawning, flying, colliding,
// on the floor, at the walls, dying, and states that are not finite.
TEST_F(DebrisGLTest, OneSimulationDrawWritesTheBitsOfOneDrawPerStage) {
  std::ifstream file(kivtest::BuildPath("KIV_SOURCE_DIR") + "/tests/fixtures/debris_sim/stage_per_draw.frag");
  std::ostringstream text;
  text << file.rdbuf();
  ASSERT_FALSE(text.str().empty()) << "no fixture text";
  const kivtest::ProbeProgram perStage(kQuadVS, text.str());
  ASSERT_TRUE(perStage.valid()) << perStage.log();
  const kivtest::ProbeProgram oneDraw(kQuadVS, kDebrisSimFS);
  ASSERT_TRUE(oneDraw.valid()) << oneDraw.log();

  std::mt19937 random(17);
  auto in = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  auto noise = [&](int width, int height, float lo, float hi) {
    std::vector<float> texels(static_cast<size_t>(width) * height * 4);
    for (float& t : texels) t = in(lo, hi);
    return texels;
  };
  // The effect picture, body velocity and mask fields: noise, so that every
  // branch of spawning and colliding is taken somewhere.
  const kivtest::ProbeTexture fx(24, 16, noise(24, 16, 0.0f, 1.0f), GL_RGBA8, GL_LINEAR);
  const kivtest::ProbeTexture phys(24, 16, noise(24, 16, -1.5f, 1.5f), GL_RGBA32F, GL_LINEAR);
  const kivtest::ProbeTexture field(24, 16, noise(24, 16, 0.0f, 1.0f), GL_RGBA32F, GL_LINEAR);
  const kivtest::ProbeTexture motion(24, 16, noise(24, 16, 0.0f, 1.0f), GL_RGBA32F, GL_LINEAR);
  std::vector<float> state[4];
  for (std::vector<float>& stage : state) stage.resize(kDebrisPieces * 4);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int i = 0; i < kDebrisPieces; ++i) {
    float* s0 = &state[0][i * 4];
    float* s1 = &state[1][i * 4];
    float* s2 = &state[2][i * 4];
    float* s3 = &state[3][i * 4];
    const bool alive = i % 3 != 0;  // a third dead: they may break off
    // clang-format off
    const float piece[16] = {in(-0.1f, 1.1f), in(-0.05f, 1.3f), in(-3.0f, 3.0f), in(-3.0f, 3.0f),
                             alive ? in(0.001f, 1.0f) : 0.0f, in(-1.0f, 5.0f), in(-9.0f, 9.0f), in(-6.0f, 6.0f),
                             in(0.002f, 0.09f), in(0.0f, 97.0f), 0.0f, in(0.6f, 1.4f),
                             in(-0.4f, 0.4f), in(-2.0f, 2.0f), in(-3.0f, 3.0f), in(-3.0f, 3.0f)};
    // clang-format on
    std::copy(piece, piece + 4, s0);
    std::copy(piece + 4, piece + 8, s1);
    std::copy(piece + 8, piece + 12, s2);
    std::copy(piece + 12, piece + 16, s3);
    if (i % 31 == 5) s0[2] = nan;
    if (i % 37 == 7) s3[0] = std::numeric_limits<float>::infinity();
  }
  std::unique_ptr<kivtest::ProbeTexture> stages[4];
  for (int k = 0; k < 4; ++k) stages[k] = std::make_unique<kivtest::ProbeTexture>(kDebrisPieces, 1, state[k]);

  const GLuint inputs[] = {fx.id(),   stages[0]->id(), stages[1]->id(), stages[2]->id(),
                           phys.id(), field.id(),      motion.id(),     stages[3]->id()};
  const char* const samplers[] = {"fxTex", "s0Tex", "s1Tex", "s2Tex", "physTex", "fieldTex", "motionTex", "s3Tex"};
  auto setUp = [&](const kivtest::ProbeProgram& program, const kivfx::DebrisMaterial& m, float dt, float seed) {
    for (GLuint unit = 0; unit < 8; ++unit) glProgramUniform1i(program.id(), program.uniform(samplers[unit]), unit);
    const struct {
      const char* name;
      float value;
    } values[] = {{"useMotion", 1.0f},
                  {"dt", dt},
                  {"amount", 1.0f},
                  {"inertia", 1.3f},
                  {"seed", seed},
                  {"aspect", 16.0f / 9.0f},
                  {"mG", m.mG},
                  {"mTau", m.mTau},
                  {"mInherit", m.mInherit},
                  {"mPop", m.mPop},
                  {"mSpin", m.mSpin},
                  {"mLife", m.mLife},
                  {"mSizeMin", m.mSizeMin},
                  {"mSizeMax", m.mSizeMax},
                  {"mSpawn", m.mSpawn},
                  {"mDrip", m.mDrip},
                  {"mTurb", m.mTurb},
                  {"mSizeBy", m.mSizeBy},
                  {"mRest", m.mRest},
                  {"mFric", m.mFric},
                  {"mCollide", m.mCollide},
                  {"mFloor", 1.0f}};
    for (const auto& v : values) glProgramUniform1f(program.id(), program.uniform(v.name), v.value);
  };

  for (const kivfx::DebrisMaterial& m : kDebrisMaterials) {
    for (const float dt : {1.0f / 60.0f, 1.0f / 15.0f}) {
      SCOPED_TRACE(testing::Message() << m.name << ", dt " << dt);
      const float seed = 1.0f + 0.61803f * static_cast<float>(&m - kDebrisMaterials);
      for (GLuint unit = 0; unit < 8; ++unit) kivtest::BindTexture(unit, inputs[unit]);

      std::vector<float> expected[4];
      setUp(perStage, m, dt, seed);
      for (int k = 0; k < 4; ++k) {
        const kivtest::ProbeTarget target(kDebrisPieces, 1);
        glProgramUniform1f(perStage.id(), perStage.uniform("stage"), static_cast<float>(k));
        kivtest::DrawQuad(perStage, target);
        expected[k] = target.read();
      }

      // One draw: the other three targets' textures on the first one's framebuffer.
      const kivtest::ProbeTarget targets[4] = {
          {kDebrisPieces, 1}, {kDebrisPieces, 1}, {kDebrisPieces, 1}, {kDebrisPieces, 1}};
      glBindFramebuffer(GL_FRAMEBUFFER, targets[0].framebuffer());
      const GLenum attachments[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                    GL_COLOR_ATTACHMENT3};
      for (int k = 1; k < 4; ++k)
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachments[k], GL_TEXTURE_2D, targets[k].texture(), 0);
      glDrawBuffers(4, attachments);
      ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      setUp(oneDraw, m, dt, seed);
      kivtest::DrawQuad(oneDraw, targets[0]);
      kivtest::UnbindTextures(8);

      int spawned = 0;
      for (int k = 0; k < 4; ++k) {
        const std::vector<float> written = targets[k].read();
        ASSERT_EQ(written.size(), expected[k].size());
        int differing = 0;
        for (size_t t = 0; t < written.size(); ++t)
          if (std::memcmp(&written[t], &expected[k][t], sizeof(float)) != 0 && differing++ < 3)
            ADD_FAILURE() << "stage " << k << ", piece " << t / 4 << ", channel " << t % 4 << ": " << written[t]
                          << " against " << expected[k][t];
        EXPECT_EQ(differing, 0) << "stage " << k;
        if (k == 2)
          for (int i = 0; i < kDebrisPieces; ++i) spawned += written[i * 4 + 2] > 0.5f;
      }
      EXPECT_GT(spawned, 0) << "no piece broke off: the spawning went untested";
    }
  }
}

}  // namespace
