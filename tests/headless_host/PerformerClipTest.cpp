// The built-in input: a premultiplied figure on a transparent background that
// moves from frame to frame, the same every time it is made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "media/PerformerClip.h"

namespace {

using ffglhost::Image;
using ffglhost::PerformerClip;

struct Coverage {
  int opaque = 0, soft = 0, transparent = 0;
  double centreX = 0;  // mean x of the covered pixels
  double minLuma = 1, maxLuma = 0;
};

Coverage Measure(const Image& image) {
  Coverage c;
  double weight = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.pixel(x, y);
      if (p[3] == 0) {
        ++c.transparent;
        continue;
      }
      (p[3] == 255 ? c.opaque : c.soft)++;
      c.centreX += x * p[3];
      weight += p[3];
      if (p[3] == 255) {
        const double luma = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255;
        c.minLuma = std::min(c.minLuma, luma);
        c.maxLuma = std::max(c.maxLuma, luma);
      }
    }
  if (weight > 0) c.centreX /= weight;
  return c;
}

TEST(PerformerClipTest, FourSecondsAtTheFrameRate) {
  EXPECT_EQ(PerformerClip(64, 36, 30).frameCount(), 120);
  EXPECT_EQ(PerformerClip(64, 36, 25).frameCount(), 100);
  const Image frame = PerformerClip(64, 36, 30).Frame(0);
  EXPECT_EQ(frame.width, 64);
  EXPECT_EQ(frame.height, 36);
  EXPECT_EQ(frame.rgba.size(), 64u * 36 * 4);
}

TEST(PerformerClipTest, DeterministicAndLooping) {
  const PerformerClip a(96, 54, 30), b(96, 54, 30);
  for (int index : {0, 7, 61}) EXPECT_EQ(a.Frame(index).rgba, b.Frame(index).rgba) << index;
  EXPECT_EQ(a.Frame(5).rgba, a.Frame(5 + a.frameCount()).rgba);
  EXPECT_EQ(a.Frame(-1).rgba, a.Frame(a.frameCount() - 1).rgba);
}

TEST(PerformerClipTest, OpaqueFigureWithSoftEdgesOnATransparentBackground) {
  const PerformerClip clip(160, 90, 30);
  for (int index : {0, 30, 75}) {
    SCOPED_TRACE(index);
    const Image frame = clip.Frame(index);
    const Coverage c = Measure(frame);
    const int pixels = frame.width * frame.height;
    EXPECT_GT(c.transparent, pixels / 2);  // mostly background
    EXPECT_GT(c.opaque, pixels / 40);      // a solid body
    EXPECT_GT(c.soft, 0);                  // anti-aliased outline
    // The corners and the top row are background: fully transparent, black.
    for (int x = 0; x < frame.width; ++x)
      for (int ch = 0; ch < 4; ++ch) ASSERT_EQ(frame.pixel(x, 0)[ch], 0);
    // Valid premultiplied colour everywhere.
    for (size_t i = 0; i < frame.rgba.size(); i += 4)
      for (int ch = 0; ch < 3; ++ch) ASSERT_LE(frame.rgba[i + ch], frame.rgba[i + 3]);
    // Luma varies across the body (stripes, skin, trousers, shading).
    EXPECT_GT(c.maxLuma - c.minLuma, 0.4);
  }
}

TEST(PerformerClipTest, TheFigureMoves) {
  const PerformerClip clip(160, 90, 30);
  const Image first = clip.Frame(0), next = clip.Frame(1), later = clip.Frame(15);
  EXPECT_NE(first.rgba, next.rgba);  // every frame differs
  // Over half a second the figure walks a visible distance across the frame.
  EXPECT_GT(std::abs(Measure(later).centreX - Measure(first).centreX), 10.0);
}

TEST(PerformerClipTest, ScalesWithThePictureSize) {
  const Coverage small = Measure(PerformerClip(160, 90, 30).Frame(10));
  const Coverage large = Measure(PerformerClip(320, 180, 30).Frame(10));
  const double ratio = double(large.opaque + large.soft) / double(small.opaque + small.soft);
  EXPECT_NEAR(ratio, 4.0, 0.6);
}

}  // namespace
