// "Memory Trails", the example effect with the whole effect memory on, as a
// built plug-in in the strict host: each feature shows in the picture where
// only it can have put something, so a memory sampler that is not bound (and
// so reads the input instead) shows as a missing trail, paint or glow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "StrictHost.h"

namespace {

using ffglhost::Image;
using kivtest::StrictHost;

class MemoryTrailsGLTest : public kivtest::GLTest {};

constexpr int kSize = 80;
constexpr int kRow = 40;  // the person's middle row, top row first

std::string PluginPath() { return kivtest::BuildPath("KIV_FIXTURE_PLUGINS") + "/memory_trails.so"; }

// An opaque 12 x 10 figure with its left edge at x on a transparent background.
Image FigureAt(int left) {
  Image image(kSize, kSize);
  for (int y = kRow - 5; y < kRow + 5; ++y)
    for (int x = left; x < left + 12; ++x) {
      uint8_t* p = image.pixel(x, y);
      p[0] = 150, p[1] = 120, p[2] = 90, p[3] = 255;
    }
  return image;
}

// Only the feature under test draws; no smoothing or inertia between the input and the memory.
void OnlyFeature(StrictHost& host, const char* feature) {
  for (const char* name : {"Trails", "Paint", "Glow"})
    host.Set(std::string(name) + "=" + (std::string(name) == feature ? "1" : "0"));
  host.Set("Edge_Smooth=0");
  host.Set("Inertia=0");
}

::testing::AssertionResult PixelNear(const Image& picture, int x, int y, int r, int g, int b, int a) {
  const uint8_t* p = picture.pixel(x, y);
  const int expected[4] = {r, g, b, a};
  for (int c = 0; c < 4; ++c)
    if (std::abs(int(p[c]) - expected[c]) > 6)
      return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " is " << int(p[0]) << " " << int(p[1])
                                           << " " << int(p[2]) << " " << int(p[3]);
  return ::testing::AssertionSuccess();
}

// The figure steps right once per echo interval; each earlier place shows the
// tint of its echo, newest to oldest: red, green, blue, fading.
TEST_F(MemoryTrailsGLTest, EchoTrailsShowTheCapturedFramesNewestFirst) {
  StrictHost host(kSize, kSize, PluginPath());
  OnlyFeature(host, "Trails");
  const int lefts[] = {6, 24, 42, 60};
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(host.Process(FigureAt(lefts[i]), 0.2 * i));  // Delay 0.15 s
  const Image out = host.output();
  EXPECT_TRUE(PixelNear(out, 66, kRow, 150, 120, 90, 255)) << "the person";
  EXPECT_TRUE(PixelNear(out, 48, kRow, 217, 43, 22, 217)) << "echoTex1";
  EXPECT_TRUE(PixelNear(out, 30, kRow, 18, 179, 36, 179)) << "echoTex2";
  EXPECT_TRUE(PixelNear(out, 12, kRow, 28, 42, 140, 140)) << "echoTex3";
  EXPECT_TRUE(PixelNear(out, 40, 10, 0, 0, 0, 0)) << "where the person never was";
}

// The state paints where the person stood and keeps it after they leave.
TEST_F(MemoryTrailsGLTest, PaintStaysWhereThePersonStood) {
  StrictHost host(kSize, kSize, PluginPath());
  OnlyFeature(host, "Paint");
  for (int frame = 0; frame < 6; ++frame) ASSERT_TRUE(host.Process(FigureAt(24), 0.1 * frame));
  ASSERT_TRUE(host.Process(FigureAt(60), 0.6));
  const Image out = host.output();
  const uint8_t* paint = out.pixel(30, kRow);
  EXPECT_GT(paint[3], 150) << "painted in half a second";
  EXPECT_LT(paint[3], 230);
  EXPECT_NEAR(paint[0], paint[3], 3) << "amber paint";
  EXPECT_NEAR(paint[1], 0.6 * paint[3], 4);
  EXPECT_NEAR(paint[2], 0.1 * paint[3], 4);
  EXPECT_TRUE(PixelNear(out, 12, kRow, 0, 0, 0, 0)) << "never painted";
  EXPECT_TRUE(PixelNear(out, 66, kRow, 150, 120, 90, 255)) << "the person";
}

// The pre-pass gathers the mask over a disc of 0.06 frame heights (4.8
// pixels here): a glow just outside the figure, none farther away.
TEST_F(MemoryTrailsGLTest, GlowReachesJustBeyondThePerson) {
  StrictHost host(kSize, kSize, PluginPath());
  OnlyFeature(host, "Glow");
  ASSERT_TRUE(host.Process(FigureAt(24), 0.0));
  const Image out = host.output();
  const uint8_t* near = out.pixel(22, kRow);
  EXPECT_GT(near[3], 20) << "glow two pixels out";
  EXPECT_GT(near[2], near[0]) << "blue glow";
  EXPECT_TRUE(PixelNear(out, 12, kRow, 0, 0, 0, 0)) << "beyond the glow";
  EXPECT_TRUE(PixelNear(out, 30, kRow, 150, 120, 90, 255)) << "the person";
}

}  // namespace
