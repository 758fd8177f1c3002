// The culling of the debris drawing: per screen tile, the culling pass lists
// the pieces that can reach it, and the drawing runs over the listed tiles
// only. The culled drawing must give the very picture of the drawing that
// tests every piece at every pixel.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <random>
#include <vector>

#include "DebrisDrawing.h"
#include "framework/passes/PassTexts.h"

namespace debristest {
namespace {

class DebrisCullGLTest : public DebrisDrawing {};

// Planted states that stress the culling, by name.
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

  // Pieces all over the frame.
  states.push_back({"busy", BusyPieces(random)});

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

  // Low over the floor or under it (their shadow reaches far beyond them),
  // tiny to mid-sized (0 included), with lives around the shadow's threshold
  // of 0.001; few, and none over the right third, so that the far ends of
  // their shadows show there.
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

  // Big, fast, expanding and close to the camera, in the last half of their life.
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

// Every material, and values the pipeline never sends: a flutter with no
// rate, a stretch beyond any row's and a shape no row has.
std::vector<Material> CullingMaterials() {
  std::vector<Material> materials = kMaterials;
  Material odd = MaterialNamed("Gas Fire");
  odd.name = "odd values";
  odd.mFlutA = 0.3f;
  odd.mFlutW = 0.0f;
  odd.mStretch = 0.5f;
  odd.mShape = 99;
  materials.push_back(odd);
  return materials;
}

TEST_F(DebrisCullGLTest, CulledDrawingIsTheDrawingOfEveryPiece) {
  // Transparent along the floor, so that the faint far ends of floor shadows
  // show in full (over an opaque picture they would be lost in rounding).
  std::vector<float> picture = NoisyPicture(kPictureWidth, kPictureHeight, 5);
  std::fill(picture.begin(), picture.begin() + 4 * kPictureWidth * 4, 0.0f);
  UsePicture(picture);
  UseAtlas(NoisyPicture(kAtlasWidth, kAtlasHeight, 6));
  for (const PlantedState& state : CullingStates()) {
    for (const Material& m : CullingMaterials()) {
      for (const FrameSetting& setting : kFrameSettings) {
        SCOPED_TRACE(testing::Message() << state.name << ", " << m.name << ", " << setting.name);
        const std::vector<float> culled = Draw(state.pieces, m, setting.frame);
        const std::vector<float> every = DrawEveryPiece(state.pieces, m, setting.frame);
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

// A tile's list is four floats of 24 piece bits each; the drawing's geometry
// runs over a tile when any bit of any channel is set.
struct ListedTile {
  const char* name;
  int tile;
  int channel;
  float bits;
};
const ListedTile kListedTiles[] = {
    {"bottom left, first channel, lowest bit", 0, 0, 1.0f},
    {"inner, second channel, highest bit", kTilesX + 1, 1, float(1 << 23)},
    {"top left (cut short), third channel", (kTilesY - 1) * kTilesX, 2, 2.0f},
    {"top right (cut short, last column), fourth channel, two bits", kTiles - 1, 3, 5.0f},
};

// The drawing runs only over the tiles that list a piece: the others
// collapse, the listed ones cover their pixels exactly.
TEST_F(DebrisCullGLTest, TileGeometryCoversExactlyTheListedTiles) {
  const ProbeProgram solid(kDebrisTilesVS, "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
  ASSERT_TRUE(solid.valid()) << solid.log();
  std::vector<float> texels(kTiles * 4, 0.0f);
  std::vector<bool> listed(kTiles, false);
  for (const ListedTile& t : kListedTiles) {
    texels[t.tile * 4 + t.channel] = t.bits;
    listed[t.tile] = true;
  }
  const ProbeTexture tiles(kTilesX, kTilesY, texels);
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
      if ((At(drawn, x, y)[3] == 1.0f) != listed[tile] && wrong++ < 3)
        ADD_FAILURE() << "pixel " << x << ", " << y << (listed[tile] ? " not drawn" : " drawn");
    }
  EXPECT_EQ(wrong, 0);
}

// One piece and the tiles the culling must list it in (as a Solid piece).
enum class Reach {
  kExactly,        // the tiles given, no other
  kBottomRowOnly,  // some tiles, all of them in the bottom row
  kEveryTile,      // a state that is not finite: listed everywhere rather than lost
};
struct CullCase {
  const char* name;
  Piece piece;
  Reach reach;
  std::vector<int> tiles;
};
Piece Sized(Piece p, float size) {
  p.size = size;
  return p;
}
Piece Dead(Piece p) {
  p.life = 0.0f;
  return p;
}
// Tile (1, 1) covers pixels 16..31 x 16..31; a size of 2 / kOutHeight reaches 3.4 pixels.
const Piece kInTileOneOne = Sized(Alive(24.0f / kOutWidth, 24.0f / kOutHeight), 2.0f / kOutHeight);
const Piece kOnFourTilesCorner = Sized(Alive(32.0f / kOutWidth, 16.0f / kOutHeight), 2.0f / kOutHeight);
// Hovering over the floor in the middle: its own reach stays in the bottom
// row, its shadow spreads sideways there, and rows above see nothing of it.
const Piece kOverTheFloor = Sized(Alive(0.5f, 0.06f), 0.01f);
const CullCase kCullCases[] = {
    {"small piece inside one tile", kInTileOneOne, Reach::kExactly, {kTilesX + 1}},
    {"small piece on the corner of four tiles", kOnFourTilesCorner, Reach::kExactly, {1, 2, kTilesX + 1, kTilesX + 2}},
    {"dead piece", Dead(kOnFourTilesCorner), Reach::kExactly, {}},
    {"piece low over the floor", kOverTheFloor, Reach::kBottomRowOnly, {}},
    {"piece of no finite size", Sized(kOverTheFloor, std::numeric_limits<float>::quiet_NaN()), Reach::kEveryTile, {}},
};

// The culling pass does cull: each piece is listed only in the tiles it can reach.
TEST_F(DebrisCullGLTest, CullingListsOnlyThePiecesThatCanReachATile) {
  constexpr int kPiece = 30;
  for (const CullCase& c : kCullCases) {
    SCOPED_TRACE(c.name);
    Pieces pieces;
    pieces[kPiece] = c.piece;
    const auto listed = Listed(pieces, MaterialNamed("Solid"));
    std::vector<int> tiles;
    for (int tile = 0; tile < kTiles; ++tile)
      if (listed[tile][kPiece]) tiles.push_back(tile);
    switch (c.reach) {
      case Reach::kExactly: EXPECT_EQ(tiles, c.tiles); break;
      case Reach::kBottomRowOnly:
        EXPECT_FALSE(tiles.empty());
        for (int tile : tiles) EXPECT_EQ(tile / kTilesX, 0) << "tile " << tile;
        break;
      case Reach::kEveryTile: EXPECT_EQ(tiles.size(), static_cast<size_t>(kTiles)); break;
    }
  }
}

}  // namespace
}  // namespace debristest
