// The effect memory's rules without a GL context: target sizes, the echo
// interval, which slot each echoTex shows, and when a capture is due.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "framework/passes/memory/EffectMemory.h"

namespace kivfx {
// How gtest shows a size.
std::ostream& operator<<(std::ostream& out, const PixelSize& size) {
  // This prints a size as, for example, "1920 x 1080" in failure messages and scoped traces.
  return out << size.width << " x " << size.height;
}
}  // namespace kivfx

namespace {

using kivfx::EchoCapture;
using kivfx::PixelSize;

// The viewport is scaled and then shrunk to an area of at most 1920 x 1080, keeping the aspect
// ratio and truncating. For 4096 x 2160, the factor is sqrt(2073600 / 8847360) ≈ 0.4841, which
// gives 1982.9 x 1045.7, truncated to 1982 x 1045. A NaN scale gives the 8 x 8 floor.
TEST(EffectMemorySizesTest, EchoAndStateFollowTheHostViewportWithinTheBudget) {
  const struct {
    int w, h;
    float scale;
    PixelSize echoOrState;
  } cases[] = {
      {1920, 1080, 0.5f, {960, 540}},
      {7680, 4320, 0.5f, {1920, 1080}},  // 3840 x 2160 reduced by the budget
      {1920, 1080, 1.0f, {1920, 1080}},  // exactly the budget: no reduction
      {3840, 2160, 1.0f, {1920, 1080}},
      {4096, 2160, 1.0f, {1982, 1045}},  // truncated, not rounded
      {10, 6, 0.5f, {8, 8}},             // at least 8 a side
      {64, 36, std::numeric_limits<float>::quiet_NaN(), {8, 8}},
      {64, 36, std::numeric_limits<float>::infinity(), {1440, 1440}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " at " << c.scale);
    EXPECT_EQ(kivfx::EchoSize(c.w, c.h, c.scale), c.echoOrState);
    EXPECT_EQ(kivfx::StateSize(c.w, c.h, c.scale), c.echoOrState);
  }
}

// Pre-pass sizes are scaled but never go below the render size capped at 720 high, and are then
// shrunk to the budget's area. For 3840 x 2160 at 0.5, the size is 1920 x 1080, or 2,073,600
// pixels. Against 1,036,800 the factor is sqrt(0.5) ≈ 0.707, giving 1357 x 763.
TEST(EffectMemorySizesTest, PreFollowsTheRenderSize) {
  constexpr double kDefaultBudget = 1036800.0;
  const struct {
    PixelSize render;
    float scale;
    double budget;
    PixelSize fixed;
    PixelSize pre;
  } cases[] = {
      {{1920, 1080}, 0.5f, kDefaultBudget, {}, {1280, 720}},  // never below 720 high
      {{3840, 2160}, 0.5f, kDefaultBudget, {}, {1357, 763}},  // 1920 x 1080 over the budget
      {{1280, 720}, 0.5f, kDefaultBudget, {}, {1280, 720}},   // full size at 720 and below
      {{960, 540}, 0.5f, kDefaultBudget, {}, {960, 540}},
      {{2560, 1440}, 0.5f, kDefaultBudget, {}, {1280, 720}},
      {{3840, 2160}, 0.75f, kDefaultBudget, {}, {1357, 763}},
      {{64, 36}, 0.5f, 0.0, {}, {64, 36}},                   // a budget below 4096 counts as 4096
      {{640, 360}, 0.5f, 100.0, {}, {85, 48}},
      {{1920, 1080}, 0.5f, kDefaultBudget, {300, 200}, {300, 200}},  // a fixed size replaces the rule
      {{3840, 2160}, 0.5f, std::numeric_limits<double>::quiet_NaN(), {}, {85, 48}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.render << " at " << c.scale << ", budget " << c.budget);
    EXPECT_EQ(kivfx::PreSize(c.render, c.scale, c.budget, c.fixed), c.pre);
  }
  // The pre target is half float by default and full float when a fixed size is given.
  EXPECT_EQ(kivfx::PreFormat({}), static_cast<GLenum>(GL_RGBA16F));
  EXPECT_EQ(kivfx::PreFormat({300, 200}), static_cast<GLenum>(GL_RGBA32F));
}

// Delay is raised to at least 0.02 s. When Delay is absent or NaN, the history interval applies
// unchanged, even below that floor.
TEST(EffectMemoryEchoTest, IntervalFromDelayOrTheHistoryInterval) {
  EXPECT_FLOAT_EQ(kivfx::EchoInterval(0.01f, 0.1f), 0.02f);
  EXPECT_FLOAT_EQ(kivfx::EchoInterval(0.3f, 0.1f), 0.3f);
  EXPECT_FLOAT_EQ(kivfx::EchoInterval(std::nullopt, 0.1f), 0.1f);
  EXPECT_FLOAT_EQ(kivfx::EchoInterval(std::nullopt, 0.005f), 0.005f) << "no lower limit without Delay";
  EXPECT_FLOAT_EQ(kivfx::EchoInterval(std::numeric_limits<float>::quiet_NaN(), 0.1f), 0.1f);
}

// echoTex0 is the slot written last; beyond the slot count the oldest repeats.
TEST(EffectMemoryEchoTest, SlotOfEachSampler) {
  // echoTex i shows slot (writeIndex - 1 - i) mod slots, and any i past the slot count repeats the
  // oldest slot. With 4 slots and write index 2: 1, 0, 3, 2.
  const struct {
    const char* name;
    int slots, writeIndex;
    int shown[4];
  } cases[] = {
      {"one slot", 1, 0, {0, 0, 0, 0}},
      {"three slots, write index 1", 3, 1, {0, 2, 1, 1}},
      {"four slots after a refill", 4, 0, {3, 2, 1, 0}},
      {"four slots, write index 2", 4, 2, {1, 0, 3, 2}},
      {"two slots, write index 1", 2, 1, {0, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(kivfx::EchoSlot(i, c.writeIndex, c.slots), c.shown[i]) << "echoTex" << i;
  }
}

// A refill happens on the first capture, on new slots, on a backwards or NaN clock, or after a gap
// of 2 s or more. No capture happens while the gap is shorter than the interval, including zero.
// Otherwise one slot is captured, as after a 1.5 s gap.
TEST(EffectMemoryEchoTest, WhenACaptureIsDue) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    double last, now;
    float interval;
    bool justCreated;
    EchoCapture capture;
  } cases[] = {
      {"first capture", -1.0, 5.0, 0.1f, false, EchoCapture::Refill},
      {"slots just made", 5.0, 5.05, 0.1f, true, EchoCapture::Refill},
      {"interval not over", 5.0, 5.05, 0.1f, false, EchoCapture::None},
      {"interval over", 5.0, 5.11, 0.1f, false, EchoCapture::One},
      {"frozen clock", 5.0, 5.0, 0.1f, false, EchoCapture::None},
      {"1.5 s pause", 5.0, 6.5, 0.1f, false, EchoCapture::One},
      {"2 s pause", 5.0, 7.0, 0.1f, false, EchoCapture::Refill},
      {"backwards", 5.0, 4.99, 0.1f, false, EchoCapture::Refill},
      {"host time not a number", 5.0, kNaN, 0.1f, false, EchoCapture::Refill},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kivfx::DecideEchoCapture(c.last, c.now, c.interval, c.justCreated), c.capture);
  }
}

}  // namespace
