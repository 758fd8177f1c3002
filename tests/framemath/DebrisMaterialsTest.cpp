// The debris material table and the per-frame values of the debris passes.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "framework/passes/debris/DebrisMaterials.h"

namespace {

using namespace kivfx;

// The option list shows the rows in table order from its third entry on.
TEST(DebrisMaterials, RowsFollowTheOptionOrder) {
  const char* const kOptionNames[] = {"Fragment", "Solid", "Leaf Paper", "Water", "Viscous",
                                      "Gas Fire", "Light", "Sparks", "Sand Dust", "Digital"};
  using Shape = DebrisShape;
  const Shape kShapes[] = {Shape::Shard, Shape::Polygon, Shape::Leaf,  Shape::Drop,  Shape::Drop,
                           Shape::Cloud, Shape::Light,   Shape::Spark, Shape::Grain, Shape::Block};
  for (int row = 0; row < kDebrisMaterialCount; ++row) {
    EXPECT_EQ(std::string(kDebrisMaterials[row].name), kOptionNames[row]);
    EXPECT_EQ(kDebrisMaterials[row].mShape, kShapes[row]) << kOptionNames[row];
    EXPECT_LE(kDebrisMaterials[row].mSizeMin, kDebrisMaterials[row].mSizeMax) << kOptionNames[row];
    EXPECT_GT(kDebrisMaterials[row].mTau, 0.0f) << kOptionNames[row];
    EXPECT_GT(kDebrisMaterials[row].mLife, 0.0f) << kOptionNames[row];
  }
  // The option the host shows is made from the table: exactly these texts.
  const std::vector<std::string> expected{"None",    "Auto",     "Fragment", "Solid",  "Leaf Paper", "Water",
                                          "Viscous", "Gas Fire", "Light",    "Sparks", "Sand Dust",  "Digital"};
  EXPECT_EQ(DebrisMaterialOptions(), expected);
  EXPECT_EQ(DebrisMaterialOptions()[kMaterialNone], "None");
  EXPECT_EQ(DebrisMaterialOptions()[kMaterialAuto], "Auto");
  // Effects name their "Auto" material: each name reaches its own row.
  const struct {
    DebrisMaterialId id;
    const char* name;
  } ids[] = {{DebrisMaterialId::Fragment, "Fragment"},    {DebrisMaterialId::Solid, "Solid"},
             {DebrisMaterialId::LeafPaper, "Leaf Paper"}, {DebrisMaterialId::Water, "Water"},
             {DebrisMaterialId::Viscous, "Viscous"},      {DebrisMaterialId::GasFire, "Gas Fire"},
             {DebrisMaterialId::Light, "Light"},          {DebrisMaterialId::Sparks, "Sparks"},
             {DebrisMaterialId::SandDust, "Sand Dust"},   {DebrisMaterialId::Digital, "Digital"}};
  ASSERT_EQ(std::size(ids), static_cast<size_t>(kDebrisMaterialCount));
  for (const auto& id : ids)
    EXPECT_EQ(std::string(kDebrisMaterials[DebrisMaterialRow(kMaterialAuto, static_cast<int>(id.id))].name), id.name);

  // The properties the pipeline and the drawing rely on.
  const DebrisMaterial& light = kDebrisMaterials[6];
  EXPECT_EQ(light.mCollide, 0.0f) << "Light passes through body, floor and sides";
  EXPECT_EQ(light.mG, 0.0f) << "Light floats";
  EXPECT_EQ(kDebrisMaterials[3].mDrip, 1.0f) << "Water drips";
  EXPECT_EQ(kDebrisMaterials[4].mDrip, 1.0f) << "Viscous drips";
  EXPECT_EQ(kDebrisMaterials[9].mQuant, 1.0f) << "Digital snaps to a grid";
  EXPECT_EQ(kDebrisMaterials[5].mG, -0.9f) << "Gas rises";
  EXPECT_EQ(kDebrisMaterials[5].mAdditive, 0.5f) << "Gas is half glow";
}

TEST(DebrisMaterials, OptionToRow) {
  const struct {
    int option, autoMaterial, row;
  } cases[] = {
      {1, 6, 6},    // Auto: the effect's row
      {1, 0, 0},    {1, 42, 9},  {1, -3, 0},  // an odd autoMaterial is clamped
      {2, 6, 0},    // Fragment
      {3, 6, 1},    {8, 0, 6},   {11, 0, 9},  // Digital
      {12, 0, 9},   {500, 0, 9},            // anything larger: the last row
      {0, 4, 4},    {-7, 4, 4},             // not reached (None is off), but still a valid row
  };
  for (const auto& c : cases)
    EXPECT_EQ(DebrisMaterialRow(c.option, c.autoMaterial), c.row) << c.option << ", auto " << c.autoMaterial;
}

TEST(DebrisMaterials, PerFrameValues) {
  EXPECT_FLOAT_EQ(DebrisAspect(640, 360), 640.0f / 360.0f);
  EXPECT_FLOAT_EQ(DebrisAspect(0, 0), 1.7778f);
  EXPECT_FLOAT_EQ(DebrisAspect(100, -5), 1.7778f);

  EXPECT_FLOAT_EQ(DebrisSeed(1), 1.61803f) << "the first debris frame";
  EXPECT_FLOAT_EQ(DebrisSeed(2), 2.0f * 0.61803f + 1.0f);
  EXPECT_FLOAT_EQ(DebrisSeed(9973), 1.0f) << "the counter wraps at 9973";
  EXPECT_FLOAT_EQ(DebrisSeed(9974), 1.61803f);
  EXPECT_TRUE(std::isfinite(DebrisSeed(0xFFFFFFFFu)));

  EXPECT_FLOAT_EQ(AdvanceParticleTime(0.0f, 1.0f / 60.0f), 1.0f / 60.0f);
  EXPECT_NEAR(AdvanceParticleTime(4095.99f, 0.02f), 0.01f, 1e-3f) << "kept within 0..4096";
  EXPECT_EQ(AdvanceParticleTime(NAN, 0.02f), 0.0f);
  EXPECT_EQ(AdvanceParticleTime(INFINITY, 0.02f), 0.0f);
  const float wrapped = AdvanceParticleTime(-0.5f, 0.1f);
  EXPECT_GE(wrapped, 0.0f);
  EXPECT_LT(wrapped, 4096.0f);
}

// The screen tiles of the culling pass cover the whole output, the last
// row and column cut short; an empty output has none.
TEST(DebrisMaterials, CullGridCoversTheOutput) {
  const struct {
    kivfx::PixelSize output, grid;
  } cases[] = {
      {{1920, 1080}, {120, 68}}, {{640, 360}, {40, 23}},   {{16, 16}, {1, 1}},
      {{17, 15}, {2, 1}},        {{1, 1}, {1, 1}},          {{0, 100}, {0, 0}},
      {{100, -1}, {0, 0}},       {{2147483647, 32}, {134217728, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.output.width << " x " << c.output.height);
    EXPECT_EQ(kivfx::DebrisCullGrid(c.output), c.grid);
  }
}

}  // namespace
