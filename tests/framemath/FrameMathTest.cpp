// The frame pipeline's per-frame arithmetic: sizes, render scale, smoothing,
// decay, thresholds, the "stab" decision and the warm-up counters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/FrameMath.h"
#include "framework/core/GroupHistory.h"

namespace kivfx {
namespace {

using Param = std::optional<float>;
// An empty optional is the missing case; the tables below expect each function to fall back to its
// own default for it, and usually treat NaN and infinity the same way.
constexpr Param kMissing = std::nullopt;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
// Frame steps in seconds. The per-second rules are checked by showing that the 30 fps result is
// the square of the 60 fps one.
constexpr float kStep60 = 1.0f / 60.0f;
constexpr float kStep30 = 1.0f / 30.0f;

// ---------------------------------------------------------------------------
// Nearest integer and option values

TEST(NearestIntegerTest, HalfwayGoesAwayFromZeroAndNeverOverflows) {
  struct Case {
    double value;
    int expected;
  };
  const int kMax = std::numeric_limits<int>::max();
  const int kMin = std::numeric_limits<int>::min();
  // Halfway values round away from zero, so 2.5 gives 3 and -2.5 gives -3. Values beyond int
  // saturate at the limits, infinity gives kMax, and NaN gives 0.
  for (const Case& c : {Case{2.5, 3}, Case{-2.5, -3}, Case{0.5, 1}, Case{-0.5, -1}, Case{2.49, 2}, Case{16.5, 17},
                        Case{1e20, kMax}, Case{-1e20, kMin}, Case{std::nan(""), 0},
                        Case{std::numeric_limits<double>::infinity(), kMax}}) {
    EXPECT_EQ(NearestInteger(c.value), c.expected) << c.value;
    // The float overload must agree on the same table; 2.49 stays below the halfway point even
    // after narrowing to float.
    EXPECT_EQ(NearestInteger(static_cast<float>(c.value)), c.expected) << c.value;
  }
}

TEST(MaterialIndexTest, IsTheNearestIntegerOrNone) {
  struct Case {
    Param material;
    int index;
  };
  // 0.5 already selects index 1 through the halfway rule, while missing, NaN and infinity all give
  // 0.
  for (const Case& c : {Case{kMissing, 0}, Case{0.0f, 0}, Case{0.4f, 0}, Case{0.5f, 1}, Case{2.49f, 2},
                        Case{3.0f, 3}, Case{kNaN, 0}, Case{kInf, 0}}) {
    EXPECT_EQ(MaterialIndex(c.material), c.index) << c.material.value_or(-99.0f);
  }
}

// ---------------------------------------------------------------------------
// Field size, from the stored viewport

TEST(FieldHeightTest, FollowsTheStoredViewportAspect) {
  struct Case {
    int64_t w, h;
    int height;
  };
  // The height is 480 * h / w rounded, with at least 16. For example, 1080 x 1920 gives 853.33, so
  // 853, and 10000 x 100 gives 4.8, so 16. Zero or negative sides count as 1: -640 x -480 gives
  // 480, not 360.
  for (const Case& c : {Case{1920, 1080, 270}, Case{1280, 720, 270}, Case{1080, 1920, 853}, Case{640, 480, 360},
                        Case{1000, 1000, 480}, Case{10000, 100, 16},
                        Case{320, 11, 17},     // 16.5 rounds away from zero
                        Case{960, 541, 271},   // 270.5 likewise
                        Case{0, 0, 480},       // zero sides count as 1
                        Case{1920, 0, 16}, Case{0, 2, 960}, Case{-640, -480, 480}}) {
    EXPECT_EQ(FieldHeight(c.w, c.h), c.height) << c.w << " x " << c.h;
    // The field width is 480 in every case; only the height follows the aspect.
    EXPECT_EQ(FieldSize(c.w, c.h), (PixelSize{480, c.height}));
  }
}

TEST(FieldHeightTest, AbsurdAspectSaturatesInsteadOfOverflowing) {
  // 480 * 4294967295 does not fit in an int, so the height saturates instead of wrapping.
  EXPECT_EQ(FieldHeight(1, 4294967295LL), std::numeric_limits<int>::max());
}

TEST(FieldTexelTest, IsOneOverTheFieldSize) {
  const Float2 texel = FieldTexel(270);
  // 1 / 480 for x, because the field width is always 480.
  EXPECT_EQ(texel.x, 0.0020833334f);
  EXPECT_EQ(texel.y, 1.0f / 270.0f);
  EXPECT_EQ(FieldTexel(0).y, 1.0f);  // never a division by zero
}

// ---------------------------------------------------------------------------
// Render scale and render size, from the host viewport of the frame

struct ScaleCase {
  // The name becomes the test name through the lambda at the end of INSTANTIATE_TEST_SUITE_P.
  std::string name;
  // The value is an option index, not a factor: 1 is full, 2 is 75%, 3 is 50%, and 0, 4, negative,
  // missing or non-finite values mean auto. It is rounded to the nearest option first.
  Param renderScale;
  int w, h;
  float scale;
  PixelSize size;
};

class RenderScaleTableTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(RenderScaleTableTest, GivesScaleAndSize) {
  const ScaleCase& c = GetParam();
  const float s = RenderScale(c.renderScale, c.w, c.h);
  EXPECT_NEAR(s, c.scale, 1e-3);
  // Sides are rounded up and kept at 16 or more. For example, 1001 x 33 at 0.5 gives 500.5 x 16.5,
  // so 501 x 17.
  const PixelSize size = RenderSize(c.w, c.h, s);
  EXPECT_EQ(size.width, c.size.width);
  EXPECT_EQ(size.height, c.size.height);
}

// The auto cases bring large viewports back to 3840 x 2160. For example, 4480 wide gives 3840 /
// 4480 = 0.857, 5120 gives 0.75 and 7680 gives 0.5. An empty viewport still renders at the 16 x 16
// minimum.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderScaleTableTest,
    ::testing::Values(
        ScaleCase{"Full", 1.0f, 1920, 1080, 1.0f, {1920, 1080}},
        ScaleCase{"FullNeverScalesDown", 1.0f, 7680, 4320, 1.0f, {7680, 4320}},
        ScaleCase{"SeventyFivePercent", 2.0f, 1920, 1080, 0.75f, {1440, 810}},
        ScaleCase{"FiftyPercent", 3.0f, 1920, 1080, 0.5f, {960, 540}},
        ScaleCase{"FiftyPercentOfTinyKeeps16", 3.0f, 20, 20, 0.5f, {16, 16}},
        ScaleCase{"FiftyPercentOddSizeRoundsUp", 3.0f, 1001, 33, 0.5f, {501, 17}},
        ScaleCase{"NearestOptionBelow", 1.4f, 1920, 1080, 1.0f, {1920, 1080}},
        ScaleCase{"HalfwayOptionGoesUp", 1.5f, 1920, 1080, 0.75f, {1440, 810}},
        ScaleCase{"AutoOnHD", 0.0f, 1920, 1080, 1.0f, {1920, 1080}},
        ScaleCase{"AutoOn4K", 0.0f, 3840, 2160, 1.0f, {3840, 2160}},
        ScaleCase{"AutoOnDCI4KStaysFull", 0.0f, 4096, 2160, 1.0f, {4096, 2160}},
        ScaleCase{"AutoOn4480", 0.0f, 4480, 2520, 0.857f, {3840, 2160}},
        ScaleCase{"AutoOn5K", 0.0f, 5120, 2880, 0.75f, {3840, 2160}},
        ScaleCase{"AutoOn8K", 0.0f, 7680, 4320, 0.5f, {3840, 2160}},
        ScaleCase{"OptionFourIsAuto", 4.0f, 5120, 2880, 0.75f, {3840, 2160}},
        ScaleCase{"NegativeOptionIsAuto", -0.6f, 5120, 2880, 0.75f, {3840, 2160}},
        ScaleCase{"MissingIsAuto", kMissing, 5120, 2880, 0.75f, {3840, 2160}},
        ScaleCase{"NaNIsAuto", kNaN, 5120, 2880, 0.75f, {3840, 2160}},
        ScaleCase{"InfinityIsAuto", kInf, 7680, 4320, 0.5f, {3840, 2160}},
        ScaleCase{"AutoOnEmptyViewport", 0.0f, 0, 0, 1.0f, {16, 16}},
        ScaleCase{"AutoOnOnePixel", 0.0f, 1, 1, 1.0f, {16, 16}}),
    [](const auto& info) { return info.param.name; });

TEST(RenderScaleTest, AutoRuleAtTheThreshold) {
  // a = 0.968 on 4096 x 2160 is not below 0.92; just above the budget's 0.92
  // limit it starts to scale.
  EXPECT_EQ(AutoRenderScale(4096, 2160), 1.0f);
  // Here the area ratio is 8294400 / 10080000, whose square root is about 0.907. This is under
  // 0.92, so this size is scaled.
  EXPECT_LT(AutoRenderScale(4200, 2400), 0.92f);
  EXPECT_FALSE(DrawsOffscreen(1.0f));
  // A scale just under 1 still draws straight to the output; only a clearly reduced scale such as
  // 0.75 goes through an offscreen target.
  EXPECT_FALSE(DrawsOffscreen(0.999f));
  EXPECT_TRUE(DrawsOffscreen(0.75f));
}

// Inertia as every pass and program takes it: clamped into 0..2 once; a
// missing or non-finite value is the fallback 1.
TEST(InertiaAmountTest, ClampedIntoItsRangeWithTheFallbackForNonFinite) {
  const struct {
    Param value;
    float expected;
  } cases[] = {{0.0f, 0.0f},  {1.3f, 1.3f},     {2.0f, 2.0f}, {2.5f, 2.0f}, {-0.5f, 0.0f},
               {1e30f, 2.0f}, {kMissing, 1.0f}, {kNaN, 1.0f}, {kInf, 1.0f}, {-kInf, 1.0f}};
  // A missing value prints as -99 so that the failing case can be identified.
  for (const auto& c : cases) EXPECT_EQ(InertiaAmount(c.value), c.expected) << (c.value ? *c.value : -99.0f);
}

TEST(UnitAmountTest, ClampedIntoZeroToOneWithTheFallbackForNonFinite) {
  const struct {
    Param value;
    float missing, expected;
  } cases[] = {{0.25f, 1.0f, 0.25f}, {1.5f, 0.0f, 1.0f},    {-0.5f, 1.0f, 0.0f},  {kMissing, 1.0f, 1.0f},
               {kMissing, 0.0f, 0.0f}, {kNaN, 1.0f, 1.0f},  {kInf, 0.0f, 0.0f},   {-kInf, 1.0f, 1.0f}};
  // Non-finite values give the caller's fallback, not a clamped bound: +infinity with fallback 0
  // gives 0, and -infinity with fallback 1 gives 1.
  for (const auto& c : cases)
    EXPECT_EQ(UnitAmount(c.value, c.missing), c.expected) << (c.value ? *c.value : -99.0f) << " " << c.missing;
}

TEST(BigOutputTest, NeedsInertiaAndMoreThanFourMillionPixels) {
  struct Case {
    bool genericInertia;
    PixelSize size;
    bool big;
  };
  // The rule is strictly more than 4,000,000 pixels: 2000 x 2000 is exactly that and is not big,
  // while 2000 x 2001 is.
  for (const Case& c : {Case{true, {3840, 2160}, true}, Case{true, {1920, 1080}, false},
                        Case{false, {3840, 2160}, false}, Case{true, {2000, 2000}, false},
                        Case{true, {2000, 2001}, true},
                        Case{true, {65536, 65536}, true}}) {  // would overflow an int product
    EXPECT_EQ(BigOutput(c.genericInertia, c.size), c.big) << c.size.width << " x " << c.size.height;
  }
}

TEST(StabilisedInputSizeTest, IsTheHardwareSizeLimitedWhenScaled) {
  struct Case {
    uint32_t hw, hh;
    float scale;
    PixelSize renderSize, expected;
  };
  // At scale 1 the hardware size passes through unchanged. When scaled, each side is the smaller
  // of the hardware and render sides, and an empty hardware size becomes 1 x 1.
  for (const Case& c : {Case{1920, 1080, 1.0f, {1920, 1080}, {1920, 1080}},
                        Case{2048, 1080, 1.0f, {1280, 720}, {2048, 1080}},  // not scaled: no limit
                        Case{1920, 1080, 0.5f, {960, 540}, {960, 540}},
                        Case{640, 360, 0.5f, {960, 540}, {640, 360}},  // only ever reduced
                        Case{0, 0, 1.0f, {16, 16}, {1, 1}}}) {
    EXPECT_EQ(StabilisedInputSize(c.hw, c.hh, c.scale, c.renderSize), c.expected) << c.hw << " x " << c.hh;
  }
}

// ---------------------------------------------------------------------------
// Mask mode

TEST(MaskModeTest, IsMaskSourceOrFullFrame) {
  struct Case {
    Param maskSource, scope;
    float mode;
  };
  // A scope below 0.5 gives mode 2 whatever the mask source is. Otherwise a mask source of 1 gives
  // mode 1 and a missing or zero source gives 0. A non-finite scope counts as missing, so
  // -infinity does not give Full Frame.
  for (const Case& c : {Case{kMissing, kMissing, 0.0f}, Case{1.0f, kMissing, 1.0f}, Case{1.0f, 1.0f, 1.0f},
                        Case{0.0f, 0.5f, 0.0f},     // "Person" starts at 0.5
                        Case{1.0f, 0.0f, 2.0f},     // "Full Frame"
                        Case{kMissing, 0.49f, 2.0f},
                        Case{kNaN, kMissing, 0.0f},  // not a number counts as missing
                        Case{1.0f, kNaN, 1.0f}, Case{1.0f, -kInf, 1.0f}}) {
    EXPECT_EQ(MaskMode(c.maskSource, c.scope), c.mode)
        << c.maskSource.value_or(-99.0f) << ", " << c.scope.value_or(-99.0f);
  }
}

// ---------------------------------------------------------------------------
// Smoothing retention

TEST(SmoothingRetentionTest, HoldsPerSecondNotPerFrame) {
  struct Case {
    Param edgeSmooth;
    float frameStep;
    float r;
  };
  // The retention at 60 fps is 0.9 * Edge_Smooth, with 0.8 when missing, and it is raised to the
  // power step * 60. For example, 0.72 at 60 fps, 0.72^2 = 0.5184 at 30 fps and 0.72^4 at 15 fps.
  for (const Case& c : {Case{0.8f, kStep60, 0.72f}, Case{0.8f, kStep30, 0.5184f}, Case{kMissing, kStep60, 0.72f},
                        Case{0.8f, 1.0f / 15.0f, 0.26873856f},  // 0.72^4
                        Case{0.0f, kStep60, 0.0f}, Case{1.0f, kStep60, 0.9f}}) {
    EXPECT_NEAR(SmoothingRetention(c.edgeSmooth, c.frameStep), c.r, 1e-6) << c.edgeSmooth.value_or(-99.0f);
  }
  // Amin is 1 - r: 1 - 0.72 = 0.28, and 1 - 0.5184 = 0.4816.
  EXPECT_NEAR(StabilisationAmin(SmoothingRetention(0.8f, kStep60)), 0.28f, 1e-6);
  EXPECT_NEAR(StabilisationAmin(SmoothingRetention(0.8f, kStep30)), 0.4816f, 1e-6);
}

TEST(SmoothingRetentionTest, StaysARetentionForAnyHostFloat) {
  const std::vector<Param> values = {kMissing, kNaN, kInf, -kInf, -1.0f, -0.0f, 1.2f, 5.0f, 1e30f, -1e30f};
  const std::vector<float> steps = {1.0f / 240.0f, kStep60, 1.0f / 15.0f, 0.0f, kNaN};
  // Every pairing of host value and step, including a zero or NaN step, must still give a
  // retention inside 0..1.
  for (Param value : values) {
    for (float step : steps) {
      const float r = SmoothingRetention(value, step);
      EXPECT_FALSE(std::isnan(r)) << value.value_or(-99.0f) << " at " << step;
      EXPECT_GE(r, 0.0f);
      EXPECT_LE(r, 1.0f);
    }
  }
  EXPECT_EQ(SmoothingRetention(-1.0f, kStep60), 0.0f);  // a negative base is not raised
  // 5 * 0.9 is clamped to 1 before the power, so the result stays 1.
  EXPECT_EQ(SmoothingRetention(5.0f, kStep60), 1.0f);
  EXPECT_NEAR(SmoothingRetention(kNaN, kStep60), 0.72f, 1e-6);  // as if missing
}

TEST(FieldSmoothingAminTest, IsOneWhenEdgeSmoothIsOff) {
  struct Case {
    Param edgeSmooth;
    float amin;
  };
  // Edge_Smooth at or below 0.001 turns smoothing off, with amin 1. Otherwise amin is 1 - r, for
  // example 0.28 at 0.8.
  for (const Case& c : {Case{0.8f, 0.28f}, Case{kMissing, 0.28f}, Case{0.0f, 1.0f}, Case{0.001f, 1.0f},
                        Case{-0.5f, 1.0f}}) {
    const float r = SmoothingRetention(c.edgeSmooth, kStep60);
    EXPECT_NEAR(FieldSmoothingAmin(c.edgeSmooth, r), c.amin, 1e-6) << c.edgeSmooth.value_or(-99.0f);
  }
}

// ---------------------------------------------------------------------------
// Reveal due and the "stab" group decision

TEST(RevealDueTest, NeedsTheFrameworkRevealModeAndMotion) {
  struct Case {
    bool motionReveal;
    Param mode, motion;
    bool due;
  };
  // A reveal is due only with motionReveal set, a mode above 0.5 (0.6 is due, 0.5 is not) and
  // motion above 0.001. A missing or NaN motion counts as due, but a missing mode does not.
  for (const Case& c : {Case{false, 1.0f, 1.0f, false}, Case{true, kMissing, kMissing, false},
                        Case{true, 1.0f, kMissing, true}, Case{true, 1.0f, 0.0f, false},
                        Case{true, 1.0f, 0.001f, false}, Case{true, 0.6f, 0.002f, true},
                        Case{true, 0.5f, 1.0f, false}, Case{true, 1.0f, kNaN, true}}) {
    EXPECT_EQ(RevealDue(c.motionReveal, c.mode, c.motion), c.due)
        << c.motionReveal << ", " << c.mode.value_or(-99.0f) << ", " << c.motion.value_or(-99.0f);
  }
}

TEST(StabDecisionTest, RunsForASmoothedPersonOrADueReveal) {
  struct Case {
    Param scope, edgeSmooth;
    bool revealDue, runs;
  };
  // The group runs when the scope counts as Person (0.5 or more, missing or NaN) and Edge_Smooth
  // is above 0.001, or whenever a reveal is due.
  for (const Case& c : {Case{kMissing, kMissing, false, true}, Case{1.0f, 0.8f, false, true},
                        Case{1.0f, 0.0f, false, false},  // "Person", Edge_Smooth 0
                        Case{1.0f, 0.001f, false, false}, Case{0.0f, 0.8f, false, false},  // "Full Frame"
                        Case{0.0f, 0.8f, true, true}, Case{1.0f, 0.0f, true, true},
                        Case{kNaN, 0.8f, false, true}}) {  // not a number counts as "Person"
    // A fresh StabActivity for each case makes every decision a first frame.
    StabActivity activity;
    EXPECT_EQ(activity.Decide(c.scope, c.edgeSmooth, c.revealDue).runs, c.runs)
        << c.scope.value_or(-99.0f) << ", " << c.edgeSmooth.value_or(-99.0f) << ", " << c.revealDue;
    EXPECT_EQ(activity.StabilisationActive(), c.runs);
    // The reveal is active only while the group runs and the reveal is due.
    EXPECT_EQ(activity.RevealActive(), c.runs && c.revealDue);
  }
}

TEST(StabDecisionTest, SwitchingOnRestartsTheWarmUps) {
  struct Frame {
    const char* what;
    Param scope;
    bool revealDue;
    bool runs, resetStabilisation, resetReveal;
  };
  // Both warm-ups restart when the group switches on from off, including on the first frame. Only
  // the reveal warm-up restarts when a reveal becomes due while the group already runs. Staying
  // on, or switching the cause from reveal to scope, restarts nothing.
  const Frame frames[] = {
      {"first frame", 1.0f, false, true, true, true},
      {"running on", 1.0f, false, true, false, false},
      {"reveal becomes due", 1.0f, true, true, false, true},
      {"reveal stays due", 1.0f, true, true, false, false},
      {"reveal off again", 1.0f, false, true, false, false},
      {"reveal due once more", 1.0f, true, true, false, true},
      {"group off", 0.0f, false, false, false, false},
      {"group on by the reveal", 0.0f, true, true, true, true},
      {"group on by the scope", 1.0f, false, true, false, false},
  };
  StabActivity activity;
  for (const Frame& f : frames) {
    const StabDecision d = activity.Decide(f.scope, 0.8f, f.revealDue);
    EXPECT_EQ(d.runs, f.runs) << f.what;
    EXPECT_EQ(d.resetStabilisationWarmUp, f.resetStabilisation) << f.what;
    EXPECT_EQ(d.resetRevealWarmUp, f.resetReveal) << f.what;
  }
  // After Reset, the next decision is again a first frame, so both resets are requested.
  activity.Reset();  // GL release
  const StabDecision d = activity.Decide(1.0f, 0.8f, false);
  EXPECT_TRUE(d.resetStabilisationWarmUp);
  EXPECT_TRUE(d.resetRevealWarmUp);
}

// ---------------------------------------------------------------------------
// Warm-up counters

TEST(WarmUpCounterTest, FirstTwoFramesRunCold) {
  WarmUpCounter counter;
  std::vector<float> warm;
  for (int frame = 0; frame < 4; ++frame) {
    warm.push_back(counter.Warm());
    counter.Advance();
  }
  // Warm is 0 for the first two frames after construction or Start, and 1 from the third frame on.
  EXPECT_EQ(warm, (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
  EXPECT_EQ(counter.Count(), 0);  // never below zero

  // Start rearms the two cold frames on a counter that had already run down to 0.
  counter.Start();  // targets re-created
  EXPECT_EQ(counter.Warm(), 0.0f);
  counter.Advance();
  EXPECT_EQ(counter.Warm(), 0.0f);
  counter.Advance();
  EXPECT_EQ(counter.Warm(), 1.0f);
}

TEST(WarmUpCounterTest, RevealWaitsForTheStabilisedInput) {
  WarmUpCounter reveal, stabilisation;
  for (int i = 0; i < 2; ++i) reveal.Advance();
  // The reveal's own counter is warm, but the reveal stays cold until the stabilisation counter
  // has also advanced twice. A Start of either counter makes it cold again.
  EXPECT_EQ(RevealWarm(reveal, stabilisation), 0.0f);
  stabilisation.Advance();
  EXPECT_EQ(RevealWarm(reveal, stabilisation), 0.0f);
  stabilisation.Advance();
  EXPECT_EQ(RevealWarm(reveal, stabilisation), 1.0f);
  reveal.Start();
  EXPECT_EQ(RevealWarm(reveal, stabilisation), 0.0f);
}

// ---------------------------------------------------------------------------
// Motion and reveal uniforms

TEST(MotionDecayTest, IsPerSecondAndClamped) {
  struct Case {
    const char* what;
    float decay;
    float expected;
  };
  // Each decay is the per-frame factor at 60 fps raised to step * 60, so 0.92 at 30 fps is 0.8464.
  // It is clamped into 0..0.999. Defaults are 0.92 for the reveal and 0.9 for the motion field,
  // and a NaN step gives 0.
  const Case cases[] = {
      {"reveal default at 60 fps", RevealDecay(kMissing, kStep60), 0.92f},
      {"motion default at 60 fps", MotionFieldDecay(kMissing, kStep60), 0.9f},
      {"0.92 at 60 fps", RevealDecay(0.92f, kStep60), 0.92f},
      {"0.92 at 30 fps", RevealDecay(0.92f, kStep30), 0.8464f},
      {"0.92 at 30 fps in the motion pass", MotionFieldDecay(0.92f, kStep30), 0.8464f},
      {"above 0.999", MotionFieldDecay(1.5f, kStep60), 0.999f},
      {"exactly 1", RevealDecay(1.0f, kStep60), 0.999f},
      {"below 0: no trail", RevealDecay(-0.3f, kStep60), 0.0f},
      {"NaN counts as missing", RevealDecay(kNaN, kStep60), 0.92f},
      {"infinity counts as missing", MotionFieldDecay(kInf, kStep60), 0.9f},
      {"NaN step", RevealDecay(0.92f, kNaN), 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.decay, c.expected, 1e-6) << c.what;
}

TEST(ThresholdsTest, FollowMotionSens) {
  // The threshold falls linearly from 0.14 to 0.03 as sensitivity rises. The missing value uses
  // 0.6, giving 0.14 - 0.6 * 0.11 = 0.074.
  EXPECT_NEAR(RevealThreshold(0.0f), 0.14f, 1e-7);
  EXPECT_NEAR(RevealThreshold(1.0f), 0.03f, 1e-7);
  EXPECT_NEAR(RevealThreshold(kMissing), 0.074f, 1e-7);  // 0.6 when missing
  EXPECT_NEAR(RevealThreshold(kNaN), 0.074f, 1e-7);
  // MotionSens uses 0.5 as its own fallback, which differs from the 0.6 that RevealThreshold
  // assumes when the value is missing.
  EXPECT_EQ(MotionSens(kMissing), 0.5f);
  EXPECT_EQ(MotionSens(kInf), 0.5f);
  EXPECT_EQ(MotionSens(0.8f), 0.8f);
}

TEST(AspectYXTest, IsHeightOverWidth) {
  EXPECT_EQ(AspectYX(3840, 2160), 0.5625f);
  EXPECT_EQ(AspectYX(1080, 1920), 1920.0f / 1080.0f);
  EXPECT_EQ(AspectYX(0, 100), 100.0f);  // width taken as at least 1
}

TEST(MaxUVTest, IsTheVisiblePartOfTheHardwareTexture) {
  struct Case {
    uint32_t w, h, hw, hh;
    float x, y;
  };
  // Each coordinate is the visible size over the hardware size: 1920 / 2048 = 0.9375, and 640 /
  // 1024 = 0.625 with 360 / 512 = 0.703125. An empty hardware size gives 1.
  for (const Case& c : {Case{1920, 1080, 1920, 1080, 1.0f, 1.0f}, Case{1920, 1080, 2048, 1080, 0.9375f, 1.0f},
                        Case{640, 360, 1024, 512, 0.625f, 0.703125f},
                        Case{640, 360, 0, 0, 1.0f, 1.0f}}) {  // no division by zero
    const Float2 maxUV = MaxUV(c.w, c.h, c.hw, c.hh);
    EXPECT_EQ(maxUV.x, c.x) << c.hw;
    EXPECT_EQ(maxUV.y, c.y) << c.hh;
  }
}

}  // namespace
}  // namespace kivfx

TEST(FrameMath, MainVariantIsLeanOnlyWhileReliefRevealAndVolumeAreOff) {
  using kivfx::MainVariant;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Full is chosen when relief (make3D with studio3D above 0.001), the motion reveal
  // (motionReveal, a Motion mode and motion above 0.001), or any volume value other than +0 is
  // present. Otherwise the choice is LeanField on a big output and LeanTaps elsewhere.
  const struct {
    bool make3D, motionReveal;
    std::optional<float> studio3D, motionMode, motion;
    std::optional<float> volume3D;
    bool bigOutput;
    MainVariant want;
  } cases[] = {
      {true, true, 0.0f, 0.0f, 1.0f, 0.0f, false, MainVariant::LeanTaps},
      {true, true, 0.0f, 0.0f, 1.0f, 0.0f, true, MainVariant::LeanField},
      {true, true, 0.001f, 0.0f, 1.0f, 0.0f, false, MainVariant::LeanTaps},  // the program's own "> 0.001"
      {true, true, 0.0011f, 0.0f, 1.0f, 0.0f, false, MainVariant::Full},
      {false, true, 0.5f, 0.0f, 1.0f, 0.0f, false, MainVariant::LeanTaps},  // no relief in this effect
      {true, true, 0.0f, 1.0f, 1.0f, 0.0f, false, MainVariant::Full},       // "Motion"
      {true, true, 0.0f, 1.0f, 0.001f, 0.0f, true, MainVariant::LeanField},  // reveal strength off
      {true, false, 0.0f, 1.0f, 1.0f, 0.0f, false, MainVariant::LeanTaps},  // the effect handles motion itself
      {true, true, nan, nan, nan, 0.0f, false, MainVariant::LeanTaps},       // NaN fails the program's tests too
      {true, true, std::nullopt, std::nullopt, std::nullopt, 0.0f, false, MainVariant::LeanTaps},
      // The lean variants read the volume amount as the constant 0.
      {true, true, 0.0f, 0.0f, 1.0f, std::nullopt, true, MainVariant::LeanField},  // no volume in this effect
      {true, true, 0.0f, 0.0f, 1.0f, 0.0005f, false, MainVariant::Full},  // shading off, but not the value 0
      {true, true, 0.0f, 0.0f, 1.0f, 0.5f, true, MainVariant::Full},
      {true, true, 0.0f, 0.0f, 1.0f, nan, false, MainVariant::Full},
      {false, false, 0.0f, 0.0f, 1.0f, -0.0f, false, MainVariant::Full},  // 1 / Volume_3D would tell
  };
  // A volume of -0 compares equal to 0 but still selects Full, so the choice tells the sign apart;
  // a missing volume keeps the lean variants.
  for (const auto& c : cases)
    EXPECT_EQ(kivfx::ChooseMainVariant(c.make3D, c.motionReveal, c.studio3D, c.motionMode, c.motion, c.volume3D,
                                       c.bigOutput),
              c.want);
}
