// The debris drawing program on planted pieces: it composes the effect
// picture (scaled to the output) with the live pieces in front of it or
// behind it, and its output is always valid premultiplied colour. Each draw
// runs the culling pass first, as the pipeline does (DebrisDrawing.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "DebrisDrawing.h"

namespace debristest {
namespace {

class DebrisDrawGLTest : public DebrisDrawing {};

// What the pieces of each material look like; a new material is a row here
// as well as in kMaterials.
enum class Shadow {
  kBlack,
  kUnderItsCloud,  // a growing gas cloud reaches the bottom row itself: only the shadow's strength counts
};
enum class Cover {
  kPaints,  // hides the picture under it: the red piece, not the blue picture
  kTints,   // glows, softly or fully: the picture shows through
};
enum class Motion {
  kBlurs,  // one frame of shutter draws it longer along its path (drops and sparks by their own rule)
  kSnaps,  // Digital blocks snap to their grid, unblurred
};
struct Look {
  const char* material;
  Shadow shadow;
  Cover cover;
  Motion motion;
};
// clang-format off
const Look kLooks[] = {
    // material    shadow                  over the picture  moving
    {"Fragment",   Shadow::kBlack,         Cover::kPaints,   Motion::kBlurs},
    {"Solid",      Shadow::kBlack,         Cover::kPaints,   Motion::kBlurs},
    {"Leaf Paper", Shadow::kBlack,         Cover::kPaints,   Motion::kBlurs},
    {"Water",      Shadow::kBlack,         Cover::kPaints,   Motion::kBlurs},
    {"Viscous",    Shadow::kBlack,         Cover::kPaints,   Motion::kBlurs},
    {"Gas Fire",   Shadow::kUnderItsCloud, Cover::kTints,    Motion::kBlurs},
    {"Light",      Shadow::kBlack,         Cover::kTints,    Motion::kBlurs},
    {"Sparks",     Shadow::kBlack,         Cover::kTints,    Motion::kBlurs},
    {"Sand Dust",  Shadow::kBlack,         Cover::kPaints,   Motion::kBlurs},
    {"Digital",    Shadow::kBlack,         Cover::kPaints,   Motion::kSnaps},
};
// clang-format on
const Look& LookOf(const Material& m) {
  for (const Look& look : kLooks)
    if (std::strcmp(look.material, m.name) == 0) return look;
  ADD_FAILURE() << "no look for material " << m.name;
  return kLooks[0];
}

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
    if (LookOf(m).shadow == Shadow::kBlack) {
      EXPECT_EQ(shadow[0] + shadow[1] + shadow[2], 0.0f) << "a shadow is black";
    }
  }
  pieces[5].life = 0.0f;
  EXPECT_EQ(At(Draw(pieces, kMaterials[0]), kClearX, 0)[3], 0.0f);
}

// Depths behind the picture: just behind the camera-facing threshold, and further back.
constexpr float kDepthsBehind[] = {-0.05f, 0.0f, 0.8f};

TEST_F(DebrisDrawGLTest, PieceInFrontCoversThePictureAndOneBehindIsHiddenWhereItIsOpaque) {
  const std::vector<float> alone = PictureAlone();
  const RGBA picture = At(alone, kCentreX, kCentreY);
  ASSERT_EQ(picture[3], 1.0f);
  // A ptime at which the Digital piece is not blinked out.
  Frame frame;
  frame.ptime = 0.5f / 15.0f;
  while (H21(7.0f, std::floor(frame.ptime * 15.0f)) < 0.25f) frame.ptime += 1.0f / 15.0f;
  for (const Material& m : kMaterials) {
    SCOPED_TRACE(m.name);
    Pieces pieces;
    pieces[7] = Alive(0.5f, 0.5f, -0.3f);
    const RGBA covered = At(Draw(pieces, m, frame), kCentreX, kCentreY);
    EXPECT_GT(MaxDifference(covered, picture), 0.1f);
    EXPECT_EQ(covered[3], 1.0f);
    if (LookOf(m).cover == Cover::kPaints) {
      EXPECT_GT(covered[0], covered[2] + 0.1f) << "the red piece, not the blue picture";
    }

    for (float z : kDepthsBehind) {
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

// Two Solid pieces on one spot, in front of the picture or behind it where it
// is transparent; the atlas tiles of even pieces hold red, of odd pieces green.
enum class Colour { kRed, kGreen };
struct Stacking {
  const char* name;
  int lower, upper;
  float z;
  Colour onTop;
};
const Stacking kStackings[] = {
    {"3 under 4, in front", 3, 4, -0.3f, Colour::kRed},
    {"4 under 5, in front", 4, 5, -0.3f, Colour::kGreen},
    {"3 under 4, behind", 3, 4, 0.0f, Colour::kRed},
    {"4 under 5, behind", 4, 5, 0.0f, Colour::kGreen},
};

TEST_F(DebrisDrawGLTest, HigherNumberedPiecesLieOnTop) {
  UseAtlas(Picture(kAtlasWidth, kAtlasHeight, [](int x, int y) {
    const int piece = (y / 32) * 12 + x / 32;
    return piece % 2 ? RGBA{0.1f, 0.9f, 0.1f, 1.0f} : RGBA{0.9f, 0.1f, 0.1f, 1.0f};
  }));
  for (const Stacking& c : kStackings) {
    SCOPED_TRACE(c.name);
    const int x = c.z < 0.0f ? kCentreX : kClearX;
    Pieces pieces;
    pieces[c.lower] = Alive(U(x), V(kCentreY), c.z);
    pieces[c.upper] = pieces[c.lower];
    const RGBA out = At(Draw(pieces, MaterialNamed("Solid")), x, kCentreY);
    if (c.onTop == Colour::kRed) {
      EXPECT_GT(out[0], 3.0f * out[1]);
    } else {
      EXPECT_GT(out[1], 3.0f * out[0]);
    }
  }
}

// How two identical pieces on one spot compose: glow adds up, painted colour
// lies over (a + a × (1 − a)).
enum class Compose { kAdds, kOver };
struct Composition {
  const char* material;
  Compose compose;
};
const Composition kCompositions[] = {
    {"Light", Compose::kAdds},
    {"Sparks", Compose::kAdds},
    {"Fragment", Compose::kOver},
    {"Solid", Compose::kOver},
};

TEST_F(DebrisDrawGLTest, EmissivePiecesAddTheirLightWhilePaintedOnesLayOver) {
  for (const Composition& c : kCompositions) {
    SCOPED_TRACE(c.material);
    const bool glows = c.compose == Compose::kAdds;
    const Material& m = MaterialNamed(c.material);
    // Over the transparent part.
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
        if (a[3] < 0.02f || a[3] > (glows ? 0.45f : 0.999f)) continue;
        ++checked;
        for (int ch = 0; ch < 4; ++ch) {
          const float expected = glows ? 2.0f * a[ch] : a[ch] + a[ch] * (1.0f - a[3]);
          EXPECT_NEAR(b[ch], expected, 1e-4f + 1e-3f * expected) << "pixel " << x << ", " << y << " channel " << ch;
        }
        if (glows) {
          // Light is its own coverage: the brightest channel is the alpha.
          EXPECT_NEAR(std::max({a[0], a[1], a[2]}), a[3], 1e-6f);
        }
      }
    EXPECT_GE(checked, 4);
  }
}

// A piece moving at two frame heights per second along one axis of the output.
struct Direction {
  const char* name;
  int axis;  // 0: x, 1: y
  float Piece::*velocity;
  float speed;
};
const Direction kDirections[] = {
    {"moving right", 0, &Piece::vx, 2.0f / kAspect},
    {"moving up", 1, &Piece::vy, 2.0f},
};

TEST_F(DebrisDrawGLTest, MovingPiecesAreDrawnLongerAlongTheirPath) {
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
    for (const Direction& d : kDirections) {
      SCOPED_TRACE(testing::Message() << m.name << ", " << d.name);
      Pieces pieces;
      pieces[20] = Alive(U(kCentreX), V(kCentreY));
      pieces[20].size = 0.1f;
      const std::array<int, 2> still = extents(Draw(pieces, m, frame));
      pieces[20].*d.velocity = d.speed;
      const std::array<int, 2> moving = extents(Draw(pieces, m, frame));
      EXPECT_GT(still[0], 2);
      if (LookOf(m).motion == Motion::kSnaps) {
        EXPECT_EQ(moving, still);
      } else {
        EXPECT_GE(moving[d.axis], still[d.axis] + 2);
        EXPECT_LE(moving[1 - d.axis], still[1 - d.axis] + 1);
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

// A state that went bad: one value of a live piece is not finite. The rows
// take the places of pieces 3, 4, ... of a busy scene.
struct BadValue {
  float u, v;
  float Piece::*field;
  float value;
};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
const BadValue kBadValues[] = {
    {0.3f, 0.4f, &Piece::vx, kNaN},
    {0.6f, 0.5f, &Piece::size, kInf},
    {0.5f, 0.5f, &Piece::life, kNaN},
    {0.4f, 0.6f, &Piece::z, -kInf},
};

// A material and whether its pieces must show at all.
struct MaterialCase {
  Material m;
  bool piecesShow;
};
std::vector<MaterialCase> ValidityMaterials() {
  std::vector<MaterialCase> materials;
  for (const Material& m : kMaterials) materials.push_back({m, true});
  // Values the pipeline never sends (a flutter with no rate, no life, a shape
  // no row has): the output stays valid all the same.
  Material odd = MaterialNamed("Leaf Paper");
  odd.name = "odd values";
  odd.mFlutW = 0.0f;
  odd.mLife = 0.0f;
  odd.mShape = 99;
  materials.push_back({odd, false});
  return materials;
}

TEST_F(DebrisDrawGLTest, OutputIsAlwaysValidPremultipliedColour) {
  UsePicture(NoisyPicture(kPictureWidth, kPictureHeight, 3));
  UseAtlas(NoisyPicture(kAtlasWidth, kAtlasHeight, 4));
  std::mt19937 random(11);
  const Pieces busy = BusyPieces(random);
  // A state that went bad must not reach the picture either.
  Pieces bad = busy;
  for (size_t i = 0; i < std::size(kBadValues); ++i) {
    const BadValue& b = kBadValues[i];
    Piece& p = bad[3 + i];
    p = Alive(b.u, b.v);
    p.*b.field = b.value;
  }
  const struct {
    const char* name;
    const Pieces& pieces;
  } pieceSets[] = {{"busy", busy}, {"bad state", bad}};

  const std::vector<float> alone = PictureAlone();
  for (const MaterialCase& c : ValidityMaterials()) {
    for (const auto& set : pieceSets) {
      for (const FrameSetting& setting : kFrameSettings) {
        SCOPED_TRACE(testing::Message() << c.m.name << ", " << set.name << ", " << setting.name);
        const std::vector<float> out = Draw(set.pieces, c.m, setting.frame);
        int changed = 0, invalid = 0;
        for (int y = 0; y < kOutHeight; ++y)
          for (int x = 0; x < kOutWidth; ++x) {
            const RGBA p = At(out, x, y);
            const bool valid = p[3] >= 0.0f && p[3] <= 1.0f && p[0] >= 0.0f && p[0] <= p[3] && p[1] >= 0.0f &&
                               p[1] <= p[3] && p[2] >= 0.0f && p[2] <= p[3];  // false for NaN too
            if (!valid && invalid++ < 3) {
              ADD_FAILURE() << "pixel " << x << ", " << y << ": " << p[0] << " " << p[1] << " " << p[2] << " " << p[3];
            }
            changed += MaxDifference(p, At(alone, x, y)) > 0.02f;
          }
        EXPECT_EQ(invalid, 0);
        if (c.piecesShow && setting.piecesShow) {
          EXPECT_GT(changed, 50) << "the pieces were drawn";
        }
      }
    }
  }
}

}  // namespace
}  // namespace debristest
