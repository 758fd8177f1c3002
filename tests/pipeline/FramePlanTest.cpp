// The values a frame computes at its start, from the parameters, the input
// record, the host viewport and the viewport the SDK stored: which size each
// group works at, which passes are due. No GL is needed to plan a frame.
#include <gtest/gtest.h>

#include <cmath>

#include "EffectHost.h"

namespace {

using kivfx::PixelSize;
using kivfx::Viewport;
using pipelinetest::TestEffect;

struct Effect : TestEffect {
  using TestEffect::TestEffect;
  void Set(const std::string& name, float value) {
    for (uint32_t i = 0; i < GetNumParams(); ++i)
      if (GetParamInfo(i)->name == name) {
        ASSERT_EQ(SetFloatParameter(i, value), ffgl::kSuccess);
        return;
      }
    FAIL() << "no parameter " << name;
  }
  kivfx::FrameValues Plan(int width, int height, FFGLTextureStruct input = {64, 36, 64, 36, 7}) const {
    return PlanFrame(input, Viewport{0, 0, width, height});
  }
};

// Every pass and program of a frame takes Inertia within 0..2, clamped once
// (the host cannot set a value that is not finite: see FrameMathTest).
TEST(FramePlanTest, InertiaIsClampedIntoItsRange) {
  const struct {
    float set, planned;
  } cases[] = {{0.5f, 0.5f}, {2.0f, 2.0f}, {5.0f, 2.0f}, {-1.0f, 0.0f}, {-1e30f, 0.0f}};
  for (const auto& c : cases) {
    Effect effect;
    effect.Set("Inertia", c.set);
    EXPECT_EQ(effect.Plan(64, 36).inertia, c.planned) << c.set;
  }
}

// Debris, Collide and Ground reach the plan within 0..1, the one place every
// consumer (the main target's choice, the debris passes) reads them. (The
// parameter layer refuses values that are not finite.)
TEST(FramePlanTest, DebrisAmountsAreClampedOnce) {
  const struct {
    float set, planned;  // given to all three
  } cases[] = {{0.5f, 0.5f}, {1.0f, 1.0f}, {5.0f, 1.0f}, {-1.0f, 0.0f}, {-1e30f, 0.0f}, {1e30f, 1.0f}};
  for (const auto& c : cases) {
    Effect effect;
    for (const char* name : {"Debris", "Collide", "Ground"}) effect.Set(name, c.set);
    const kivfx::FrameValues frame = effect.Plan(64, 36);
    EXPECT_EQ(frame.debrisAmount, c.planned) << c.set;
    EXPECT_EQ(frame.collide, c.planned) << c.set;
    EXPECT_EQ(frame.ground, c.planned) << c.set;
  }
}

// Big outputs low-pass the inertia once per frame at field size; the decision
// needs generic inertia, more than 4,000,000 render pixels and Inertia > 0.
TEST(FramePlanTest, InertiaLowPassRunsOnlyForBigOutputs) {
  const struct {
    int width, height;
    float renderScale;  // option index
    float inertia;
    PixelSize renderSize;
    bool big, lowPass;
  } cases[] = {
      {3840, 2160, 1, 1.0f, {3840, 2160}, true, true},   {3840, 2160, 1, 0.0f, {3840, 2160}, true, false},
      {3840, 2160, 3, 1.0f, {1920, 1080}, false, false}, {1920, 1080, 0, 2.0f, {1920, 1080}, false, false},
      {2000, 2000, 1, 1.0f, {2000, 2000}, false, false},  // exactly 4,000,000: not above
      {2000, 2001, 1, 1.0f, {2000, 2001}, true, true},   {5120, 2880, 0, 1.0f, {3840, 2160}, true, true},  // Auto: 0.75
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " scale " << c.renderScale << " inertia "
                                    << c.inertia);
    Effect effect;
    ASSERT_TRUE(effect.Config().genericInertia);
    effect.Set("Render_Scale", c.renderScale);
    effect.Set("Inertia", c.inertia);
    const kivfx::FrameValues frame = effect.Plan(c.width, c.height);
    EXPECT_EQ(frame.Size(kivfx::SizeRule::Render), c.renderSize);
    EXPECT_EQ(frame.bigOutput, c.big);
    EXPECT_EQ(frame.inertiaLowPass, c.lowPass);
  }
  // A body that does its own inertia never gets the framework's.
  TestEffect::Options own;
  own.body = "void main() { fragColor = texture( inputTexture, i_uv + inertiaD( i_uv ) ); }\n";
  Effect effect(own);
  EXPECT_FALSE(effect.Plan(3840, 2160).bigOutput);
  EXPECT_FALSE(effect.Plan(3840, 2160).inertiaLowPass);
}

TEST(FramePlanTest, FieldFollowsTheStoredViewportAndTheRenderSizeTheFrame) {
  Effect effect;
  effect.Resize({0, 0, 1080, 1920});  // portrait
  const kivfx::FrameValues frame = effect.Plan(1920, 1080);
  EXPECT_EQ(frame.Size(kivfx::SizeRule::Field), (PixelSize{480, 853}));
  EXPECT_FLOAT_EQ(frame.fieldTexel.x, 0.0020833334f);
  EXPECT_FLOAT_EQ(frame.fieldTexel.y, 1.0f / 853.0f);
  EXPECT_EQ(frame.Size(kivfx::SizeRule::Render), (PixelSize{1920, 1080}));
  effect.Set("Render_Scale", pipelinetest::kRenderScaleThreeQuarters);
  EXPECT_EQ(effect.Plan(1920, 1080).Size(kivfx::SizeRule::Render), (PixelSize{1440, 810}));
  EXPECT_EQ(effect.Plan(1920, 1080).Size(kivfx::SizeRule::Field), (PixelSize{480, 853}));
}

TEST(FramePlanTest, InputSizesAndCoverage) {
  Effect effect;
  const kivfx::FrameValues full = effect.Plan(64, 36, {40, 30, 64, 32, 7});
  EXPECT_FLOAT_EQ(full.maxUV.x, 40.0f / 64.0f);
  EXPECT_FLOAT_EQ(full.maxUV.y, 30.0f / 32.0f);
  EXPECT_EQ(full.hostInput, 7u);
  EXPECT_EQ(full.Size(kivfx::SizeRule::StabilisedInput), (PixelSize{64, 32})) << "the hardware size at full scale";
  effect.Set("Render_Scale", pipelinetest::kRenderScaleHalf);  // 32 x 18, so at most that
  EXPECT_EQ(effect.Plan(64, 36, {40, 30, 64, 32, 7}).Size(kivfx::SizeRule::StabilisedInput), (PixelSize{32, 18}));
}

TEST(FramePlanTest, MaskSmoothingAndRevealSettings) {
  Effect effect;
  kivfx::FrameValues frame = effect.Plan(64, 36);
  EXPECT_EQ(frame.maskMode, 0.0f);
  EXPECT_NEAR(frame.retention, 0.72f, 1e-6f) << "Edge_Smooth 0.8 at the first step of 1/60 s";
  EXPECT_FLOAT_EQ(frame.lumaKey, 0.12f);
  EXPECT_FALSE(frame.revealDue) << "Motion_Mode defaults to \"No Motion\"";

  effect.Set("Mask_Source", 1.0f);
  effect.Set("Luma_Key", 0.3f);
  effect.Set("Motion_Mode", 1.0f);
  frame = effect.Plan(64, 36);
  EXPECT_EQ(frame.maskMode, 1.0f);
  EXPECT_FLOAT_EQ(frame.lumaKey, 0.3f);
  EXPECT_TRUE(frame.revealDue);

  effect.Set("Scope", 0.0f);  // "Full Frame" overrides the source
  effect.Set("Motion", 0.0f);
  frame = effect.Plan(64, 36);
  EXPECT_EQ(frame.maskMode, 2.0f);
  EXPECT_FALSE(frame.revealDue);

  // An effect that handles motion itself has no reveal at all.
  TestEffect::Options own;
  own.ownMotionSens = true;
  Effect motionOwn(own);
  EXPECT_FALSE(motionOwn.Config().motionReveal);
  EXPECT_FALSE(motionOwn.Plan(64, 36).revealDue);
}

}  // namespace

namespace {

// Every parameter a pass needs is read into the plan: after planning, the
// passes see the values of the moment the frame began.
TEST(FramePlanTest, PassParametersAreReadIntoThePlan) {
  const struct {
    float motionSens, motionDecay, debris, material;
  } cases[] = {{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.5f, 2.0f}, {0.3f, 0.7f, 1.0f, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.motionSens << " " << c.motionDecay << " " << c.debris << " " << c.material);
    Effect effect;
    effect.Set("Motion_Sens", c.motionSens);
    effect.Set("Motion_Decay", c.motionDecay);
    effect.Set("Debris", c.debris);
    effect.Set("Material", c.material);
    const float step = effect.FrameStepSeconds();
    const kivfx::FrameValues frame = effect.Plan(64, 36);
    EXPECT_EQ(frame.motionSens, kivfx::MotionSens(c.motionSens));
    EXPECT_EQ(frame.revealThreshold, kivfx::RevealThreshold(c.motionSens));
    EXPECT_EQ(frame.motionFieldDecay, kivfx::MotionFieldDecay(c.motionDecay, step));
    EXPECT_EQ(frame.revealDecay, kivfx::RevealDecay(c.motionDecay, step));
    EXPECT_EQ(frame.debrisAmount, c.debris);
    EXPECT_EQ(frame.material, kivfx::MaterialIndex(c.material));
  }
}

}  // namespace

namespace {

// The clocks are worked out once, in the plan, from the pipeline's clocks as
// they stand; planning moves none of them (Render keeps `clocksAfter`). A
// fresh instance has no previous host time: both steps are 1/60 s, and the
// step's clock starts at this frame's time.
TEST(FramePlanTest, ClocksArePlannedOnceAndMoveNothing) {
  const struct {
    double time;
    float phase, beatClock;
  } cases[] = {{0.0, 0.25f, 0.25f}, {2.5, 0.75f, 0.75f}, {1.0, 0.0f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.time << " " << c.phase);
    Effect effect;
    ASSERT_EQ(effect.SetTime(c.time), ffgl::kSuccess);
    ASSERT_EQ(effect.SetBeatInfo(120.0f, c.phase), ffgl::kSuccess);
    const kivfx::FrameValues frame = effect.Plan(64, 36);
    EXPECT_EQ(frame.previousStep, 1.0f / 60.0f);
    EXPECT_EQ(frame.step, 1.0f / 60.0f);
    EXPECT_EQ(frame.clocksAfter.frameStep.stepTime, c.time);
    EXPECT_EQ(frame.beatClockBeforeBar, c.beatClock);
    EXPECT_EQ(frame.beatClock, c.beatClock);
    EXPECT_EQ(frame.clocksAfter.beatCounter.barCounter, 0.0f);
    EXPECT_EQ(effect.FrameStepTime(), -1.0) << "planning moved the pipeline's frame step";
  }
}

}  // namespace
