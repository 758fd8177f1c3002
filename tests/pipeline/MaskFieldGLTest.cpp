// The mask field end to end: the mask modes, the blurs and the field
// smoothing, read from the instance's mask field after real frames.
#include <gtest/gtest.h>

#include <cmath>

#include "EffectHost.h"

namespace {

using pipelinetest::EffectHost;
using pipelinetest::RGBA;
using pipelinetest::TargetTexel;

constexpr int kWidth = 32, kHeight = 16;  // field 480 x 240

class MaskFieldGLTest : public kivtest::GLTest {};

RGBA NewestField(const EffectHost& host, int x, int y) {
  return TargetTexel(host.pipeline().fields.Targets().maskField.Newest(), x, y);
}

TEST_F(MaskFieldGLTest, MaskModes) {
  const RGBA kDarkGrey{0.05f, 0.05f, 0.05f, 1.0f}, kMidGrey{0.5f, 0.5f, 0.5f, 1.0f}, kClear{0, 0, 0, 0};
  const struct {
    const char* name;
    float scope, maskSource;
    RGBA left, right;           // input halves
    float maskLeft, maskRight;  // field r well inside each half
  } cases[] = {
      {"Full Frame makes everything the person", 0.0f, 0.0f, kClear, kClear, 1.0f, 1.0f},
      {"Full Frame wins over the luma key", 0.0f, 1.0f, kDarkGrey, kDarkGrey, 1.0f, 1.0f},
      {"person from alpha", 1.0f, 0.0f, kMidGrey, kClear, 1.0f, 0.0f},
      {"person from alpha, dark but opaque", 1.0f, 0.0f, kDarkGrey, kClear, 1.0f, 0.0f},
      {"luma key: below 0.08 out, above 0.16 in", 1.0f, 1.0f, kDarkGrey, kMidGrey, 0.0f, 1.0f},
      {"luma key: transparent is out", 1.0f, 1.0f, kClear, kMidGrey, 0.0f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EffectHost host(kWidth, kHeight);
    host.Set("Scope", c.scope);
    host.Set("Mask_Source", c.maskSource);
    auto input =
        pipelinetest::MakeInput(kWidth, kHeight, [&](int x, int) { return x < kWidth / 2 ? c.left : c.right; });
    ASSERT_TRUE(host.Frame(*input));
    const kivfx::FieldTargets& fields = host.pipeline().fields.Targets();
    ASSERT_EQ(fields.size, (kivfx::PixelSize{480, 240}));
    const RGBA left = NewestField(host, 60, 120), right = NewestField(host, 420, 120);
    EXPECT_NEAR(left[0], c.maskLeft, 1e-3f);
    EXPECT_NEAR(right[0], c.maskRight, 1e-3f);
    // Far from the edge both blurs equal the mask; a is the premultiplied luma.
    EXPECT_NEAR(left[1], c.maskLeft, 1e-3f);
    EXPECT_NEAR(left[2], c.maskLeft, 1e-3f);
    EXPECT_NEAR(left[3], c.left[0], 3e-3f);
    EXPECT_NEAR(right[3], c.right[0], 3e-3f);
  }
}

TEST_F(MaskFieldGLTest, BlursSpreadTheMaskEdge) {
  EffectHost host(kWidth, kHeight);
  // One input texel per field texel, so the edge stays sharp in r.
  auto input = pipelinetest::MakeInput(480, kHeight, [](int x, int) {
    return x < 240 ? RGBA{1, 1, 1, 1} : RGBA{0, 0, 0, 0};
  });
  ASSERT_TRUE(host.Frame(*input));
  EXPECT_NEAR(NewestField(host, 238, 120)[0], 1.0f, 1e-3f);
  // Three texels right of the edge (at 240): r is 0, the small blur (sigma 2)
  // a little, the large blur (sigma 12) more.
  const RGBA beside = NewestField(host, 243, 120);
  EXPECT_NEAR(beside[0], 0.0f, 1e-3f);
  EXPECT_GT(beside[1], 0.02f);
  EXPECT_LT(beside[1], 0.3f);
  EXPECT_GT(beside[2], beside[1]);
  EXPECT_LT(beside[2], 0.5f);
}

// Scope "Full Frame" runs no "stab" group, so the field smoothing alone acts
// on the premultiplied luma in a: the retention r = (0.9 * Edge_Smooth)^(60 *
// frame step) keeps the same share of the past per second at any frame rate.
TEST_F(MaskFieldGLTest, SmoothingRetentionHoldsPerSecond) {
  const float A = 128.0f / 255.0f, B = 116.0f / 255.0f;  // a change below 0.06: no fast path
  const struct {
    const char* name;
    double fps;
    float edgeSmooth;
    int framesOfB;
    double late;     // seconds the frames of B come later
    float retained;  // share of A - B left in a
  } cases[] = {
      {"60 fps, one frame", 60.0, 0.8f, 1, 0.0, 0.72f},
      {"60 fps, two frames", 60.0, 0.8f, 2, 0.0, 0.72f * 0.72f},
      {"30 fps, one frame: as two at 60 fps", 30.0, 0.8f, 1, 0.0, 0.5184f},
      {"a late frame smooths with the step before it", 60.0, 0.8f, 1, 1.0 / 60.0, 0.72f},
      {"Edge_Smooth 0: no delay", 60.0, 0.0f, 1, 0.0, 0.0f},
  };
  auto greyA = pipelinetest::UniformInput(kWidth, kHeight, {A, A, A, 1.0f});
  auto greyB = pipelinetest::UniformInput(kWidth, kHeight, {B, B, B, 1.0f});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EffectHost host(kWidth, kHeight);
    host.Set("Scope", 0.0f);
    host.Set("Edge_Smooth", c.edgeSmooth);
    int frame = 0;
    for (; frame < 3; ++frame) {  // two cold frames, then one warm frame of A
      host.SetTime(frame / c.fps);
      ASSERT_TRUE(host.Frame(*greyA));
    }
    EXPECT_NEAR(NewestField(host, 240, 120)[3], A, 1e-3f);
    for (int i = 0; i < c.framesOfB; ++i, ++frame) {
      host.SetTime(frame / c.fps + c.late);
      ASSERT_TRUE(host.Frame(*greyB));
    }
    EXPECT_FALSE(host.pipeline().lastFrame.Ran(kivfx::Pass::Stab));
    EXPECT_NEAR(NewestField(host, 240, 120)[3], B + (A - B) * c.retained, 1.5e-3f);
  }
}

TEST_F(MaskFieldGLTest, FirstTwoFramesIgnoreThePreviousField) {
  const float levels[] = {0.2f, 0.6f, 0.62f, 0.64f};
  EffectHost host(kWidth, kHeight);
  host.Set("Scope", 0.0f);
  for (int frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE(frame);
    const float level = levels[frame];
    auto input = pipelinetest::UniformInput(kWidth, kHeight, {level, level, level, 1.0f});
    host.SetTime(frame / 60.0);
    ASSERT_TRUE(host.Frame(*input));
    const float a = NewestField(host, 240, 120)[3];
    if (frame < 2) {
      EXPECT_NEAR(a, level, 2e-3f) << "a cold frame blended with the one before";
    } else {
      EXPECT_LT(a, level - 0.005f) << "a warm frame did not smooth";
    }
  }
  // After a GL release the next frame creates the targets again: cold again.
  host.ReleaseGL();
  ASSERT_TRUE(host.InitGL());
  auto input = pipelinetest::UniformInput(kWidth, kHeight, {0.9f, 0.9f, 0.9f, 1.0f});
  ASSERT_TRUE(host.Frame(*input));
  EXPECT_NEAR(NewestField(host, 240, 120)[3], 0.9f, 2e-3f);
}

}  // namespace
