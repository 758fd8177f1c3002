// Pass group "stab": when it runs, what it creates, how its warm-up follows
// its activity from frame to frame, and that the stabilised input replaces the
// host's input for the rest of the frame.
#include <gtest/gtest.h>

#include <cmath>

#include "EffectHost.h"

namespace {

using pipelinetest::EffectHost;
using pipelinetest::RGBA;
using pipelinetest::kOneStep8Bit;
using pipelinetest::TargetTexel;

constexpr int kWidth = 32, kHeight = 16;

class StabGroupGLTest : public kivtest::GLTest {};

float Quantised(float value) { return std::round(value * 255.0f) / 255.0f; }

TEST_F(StabGroupGLTest, WhichPassesRun) {
  const struct {
    const char* name;
    float scope, edgeSmooth, motionMode, motion;
    bool stabilisation, reveal;
  } cases[] = {
      {"Person with smoothing", 1, 0.8f, 0, 1, true, false},
      {"smoothing just on", 1, 0.002f, 0, 1, true, false},
      {"Person without smoothing", 1, 0.0f, 0, 1, false, false},
      {"Full Frame, no reveal", 0, 0.8f, 0, 1, false, false},
      {"Full Frame with the reveal", 0, 0.8f, 1, 1, true, true},
      {"reveal at Motion 0 is off", 0, 0.8f, 1, 0, false, false},
      {"reveal without smoothing", 1, 0.0f, 1, 0.5f, true, true},
  };
  auto input = pipelinetest::UniformInput(kWidth, kHeight, {0.5f, 0.5f, 0.5f, 1.0f});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EffectHost host(kWidth, kHeight);
    host.Set("Scope", c.scope);
    host.Set("Edge_Smooth", c.edgeSmooth);
    host.Set("Motion_Mode", c.motionMode);
    host.Set("Motion", c.motion);
    ASSERT_TRUE(host.Frame(*input));
    const kivfx::PipelineState& pipeline = host.pipeline();
    EXPECT_EQ(pipeline.lastFrame.Ran(kivfx::Pass::Stab), c.stabilisation);
    EXPECT_EQ(pipeline.lastFrame.Ran(kivfx::Pass::Reveal), c.reveal);
    EXPECT_EQ(pipeline.stab.Targets().stabilised.Exists(), c.stabilisation);
    EXPECT_EQ(pipeline.stab.Targets().reveal.Exists(), c.reveal);
    EXPECT_EQ(pipeline.stab.Activity().StabilisationActive(), c.stabilisation);
    EXPECT_EQ(pipeline.stab.Activity().RevealActive(), c.reveal);
    if (c.stabilisation) {
      EXPECT_EQ(pipeline.stab.Targets().size, (kivfx::PixelSize{kWidth, kHeight}));
    }
  }
}

// Switching the group off keeps its targets; switching it on again starts
// its histories cold. The reveal restarts alone when only it comes on.
TEST_F(StabGroupGLTest, ActivityFromFrameToFrame) {
  EffectHost host(kWidth, kHeight);
  auto input = pipelinetest::UniformInput(kWidth, kHeight, {0.5f, 0.5f, 0.5f, 1.0f});
  const kivfx::PipelineState& pipeline = host.pipeline();
  const kivfx::StabGroup& stab = pipeline.stab;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(host.Frame(*input));
  EXPECT_EQ(stab.StabilisationWarmUp().Count(), 0);
  const GLuint stabilised = pipeline.stab.Targets().stabilised.Newest().GetGLID();

  host.Set("Edge_Smooth", 0.0f);
  ASSERT_TRUE(host.Frame(*input));
  EXPECT_FALSE(pipeline.lastFrame.Ran(kivfx::Pass::Stab));
  EXPECT_EQ(pipeline.stab.Targets().stabilised.Newest().GetGLID(), stabilised) << "switching off released the pair";

  host.Set("Edge_Smooth", 0.8f);
  ASSERT_TRUE(host.Frame(*input));
  EXPECT_TRUE(pipeline.lastFrame.Ran(kivfx::Pass::Stab));
  EXPECT_EQ(stab.StabilisationWarmUp().Count(), 1) << "switching on again did not start cold";
  ASSERT_TRUE(host.Frame(*input));
  EXPECT_EQ(stab.StabilisationWarmUp().Count(), 0);

  host.Set("Motion_Mode", 1.0f);
  ASSERT_TRUE(host.Frame(*input));
  EXPECT_TRUE(pipeline.lastFrame.Ran(kivfx::Pass::Reveal));
  EXPECT_EQ(stab.StabilisationWarmUp().Count(), 0) << "the reveal coming on restarted the stabilisation";
  EXPECT_EQ(stab.RevealWarmUp().Count(), 1);
}

// The first two frames of the stabilised input pass the current alpha
// through; the third smooths it against the second.
TEST_F(StabGroupGLTest, FirstTwoFramesPassTheAlphaThrough) {
  const float alphas[] = {1.0f, 0.9f, 0.8f};
  EffectHost host(kWidth, kHeight);
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    const float a = alphas[frame];
    auto input = pipelinetest::UniformInput(kWidth, kHeight, {0.5f * a, 0.5f * a, 0.5f * a, a});
    host.SetTime(frame / 60.0);
    ASSERT_TRUE(host.Frame(*input));
    const float previous = Quantised(alphas[1]), current = Quantised(a);  // 8-bit pictures
    const float expected = frame < 2 ? a : Quantised(previous + (current - previous) * 0.28f);
    EXPECT_NEAR(TargetTexel(host.pipeline().stab.Targets().stabilised.Newest(), 16, 8)[3], expected, 0.6f / 255.0f);
  }
}

// The pair follows the input's hardware size, limited to the render size when
// the scale is below 0.999; a new size starts cold and drops the reveal trail.
TEST_F(StabGroupGLTest, SizeFollowsTheInputAndTheRenderSize) {
  EffectHost host(kWidth, 20);
  host.Set("Motion_Mode", 1.0f);
  auto input = pipelinetest::UniformInput(40, 24, {0.5f, 0.5f, 0.5f, 1.0f});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(host.Frame(*input));
  const kivfx::PipelineState& pipeline = host.pipeline();
  EXPECT_EQ(pipeline.stab.Targets().size, (kivfx::PixelSize{40, 24}));
  EXPECT_EQ(pipeline.stab.Targets().reveal.Newest().GetWidth(), 40);
  EXPECT_EQ(pipeline.stab.RevealWarmUp().Count(), 0);

  host.Set("Render_Scale", pipelinetest::kRenderScaleHalf);  // 50% of 32 x 20: 16 x 16 (the minimum)
  ASSERT_TRUE(host.Frame(*input));
  EXPECT_EQ(pipeline.stab.Targets().size, (kivfx::PixelSize{16, 16}));
  EXPECT_EQ(pipeline.stab.Targets().stabilised.Newest().GetWidth(), 16);
  EXPECT_EQ(pipeline.stab.Targets().reveal.Newest().GetWidth(), 16) << "the reveal pair kept the old size";
  EXPECT_EQ(pipeline.stab.StabilisationWarmUp().Count(), 1);
  EXPECT_EQ(pipeline.stab.RevealWarmUp().Count(), 1);
}

// Small changes of alpha are smoothed with amin = 1 - r, large ones pass at
// once, and everything after the group reads the stabilised picture.
TEST_F(StabGroupGLTest, StabilisedInputReplacesTheInput) {
  const struct {
    const char* name;
    float scope, motionMode;
    float alpha;       // after three frames of alpha 1
    float stabilised;  // expected alpha of the stabilised picture
  } cases[] = {
      {"a small change is smoothed", 1, 0, 0.9f, Quantised(1.0f - 0.1f * 0.28f)},
      {"a change of 0.45 or more passes", 1, 0, 0.4f, 0.4f},
      {"the retention does not depend on Scope", 0, 1, 0.9f, Quantised(1.0f - 0.1f * 0.28f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EffectHost host(kWidth, kHeight);
    host.Set("Scope", c.scope);
    host.Set("Motion_Mode", c.motionMode);
    auto opaque = pipelinetest::UniformInput(kWidth, kHeight, {0.5f, 0.5f, 0.5f, 1.0f});
    const float a = c.alpha;
    auto changed = pipelinetest::UniformInput(kWidth, kHeight, {0.5f * a, 0.5f * a, 0.5f * a, a});
    int frame = 0;
    for (; frame < 3; ++frame) {
      host.SetTime(frame / 60.0);
      ASSERT_TRUE(host.Frame(*opaque));
    }
    host.SetTime(frame / 60.0);
    ASSERT_TRUE(host.Frame(*changed));
    const kivfx::PipelineState& pipeline = host.pipeline();
    const RGBA stabilised = TargetTexel(pipeline.stab.Targets().stabilised.Newest(), 16, 8);
    EXPECT_NEAR(stabilised[3], c.stabilised, 0.6f / 255.0f);
    EXPECT_NEAR(stabilised[0], 0.5f * stabilised[3], kOneStep8Bit) << "the colour is the current one";
    if (c.scope > 0.5f) {
      // The mask pass read the stabilised alpha, not the host's.
      const float expected = 1.0f - (1.0f - stabilised[3]) * (c.alpha > 0.5f ? 0.28f : 1.0f);
      EXPECT_NEAR(TargetTexel(pipeline.fields.Targets().maskField.Newest(), 240, 120)[0], expected, 1.5e-3f);
    }
  }
}

}  // namespace
