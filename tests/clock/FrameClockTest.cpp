// The plug-in clock, beatClock, the frame step and the state step, driven with
// host time sequences as a host would send them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "host/FrameClock.h"

namespace kivfx {
namespace {

// Non-finite host times, fed in to check that each clock holds or resets instead of turning to
// NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The step bounds the cases expect: 1/60 is the fallback step, and 1/240 and 1/15 are the lower
// and upper clamps.
constexpr float kStep60 = 1.0f / 60.0f;
constexpr float kStep240 = 1.0f / 240.0f;
constexpr float kStep15 = 1.0f / 15.0f;
// Construction instant in nanoseconds; the wall-clock cases pass now as kStart plus an offset, so
// kStart + 1'500'000'000 reads as 1.5 s.
constexpr int64_t kStart = 5'000'000'000;

// ---------------------------------------------------------------------------
// Demo clock: time follows the host time.

struct DemoCase {
  std::string name;
  std::vector<double> hostTimes;  // one per processed frame
  float time;                     // after the last frame
  float deltaTime;
};

class DemoClockTest : public ::testing::TestWithParam<DemoCase> {};

TEST_P(DemoClockTest, FollowsHostTime) {
  const DemoCase& c = GetParam();
  PluginClock clock(kStart);
  // In demo mode the now argument is kStart on every frame, so only the host time can move the
  // clock.
  for (double t : c.hostTimes) clock.Update(t, kStart, /*demoClock=*/true);
  // Float seconds near 4096 carry about 2e-4 s of rounding.
  EXPECT_NEAR(clock.time, c.time, 1e-5);
  EXPECT_NEAR(clock.deltaTime, c.deltaTime, 1e-5);
  // After the last frame previousTime equals time, so the next delta is measured from the time
  // that was shown.
  EXPECT_EQ(clock.previousTime, clock.time);
  // frame counts every Update, paused and NaN frames included.
  EXPECT_EQ(clock.frame, static_cast<int>(c.hostTimes.size()));
  EXPECT_FALSE(std::isnan(clock.time));
  EXPECT_FALSE(std::isnan(clock.deltaTime));
}

// Expected demo behaviour: time is the host time modulo 4096 with its sign kept (-4099 gives -3),
// and deltaTime is time minus previousTime clamped to [0, 0.25]. The first frame starts from 0, so
// 10.0 gives a delta of 0.25; 4095.9 then 4096.1 becomes a fall from 4095.9 to 0.1, so the delta
// is 0. Recovery after NaN measures 10.1 against the held 10.0.
INSTANTIATE_TEST_SUITE_P(
    Sequences, DemoClockTest,
    ::testing::Values(
        DemoCase{"FirstFrameAt10sClampsDelta", {10.0}, 10.0f, 0.25f},
        DemoCase{"PausedHostFreezesTime", {5.0, 5.0}, 5.0f, 0.0f},
        DemoCase{"NeverSetTimeStaysZero", {0.0, 0.0, 0.0}, 0.0f, 0.0f},
        DemoCase{"SixtyFps", {10.0, 10.0 + 1.0 / 60.0}, 10.0f + 1.0f / 60.0f, 1.0f / 60.0f},
        DemoCase{"DeltaOfExactlyAQuarter", {10.0, 10.25}, 10.25f, 0.25f},
        DemoCase{"JumpForward2sClamps", {10.0, 12.0}, 12.0f, 0.25f},
        DemoCase{"RunningBackwardsGivesZeroDelta", {10.0, 9.5}, 9.5f, 0.0f},
        DemoCase{"WrapsModulo4096", {4096.0 + 4.5}, 4.5f, 0.25f},
        DemoCase{"CrossingAMultipleOf4096", {4095.9, 4096.1}, 0.1f, 0.0f},
        DemoCase{"CrossingTwoPeriodsOn", {8191.9, 8192.1}, 0.1f, 0.0f},
        DemoCase{"JustBeforeTheWrap", {4095.5, 4095.75}, 4095.75f, 0.25f},
        DemoCase{"NegativeHostTimeKeepsSign", {-5.0}, -5.0f, 0.0f},
        DemoCase{"NegativeHostTimeWraps", {-(4096.0 + 3.0)}, -3.0f, 0.0f},
        // A host time that is not a number holds the clock still.
        DemoCase{"NaNHostTimeHoldsTime", {10.0, kNaN}, 10.0f, 0.0f},
        DemoCase{"RecoversAfterNaN", {10.0, kNaN, 10.1}, 10.1f, 0.1f},
        DemoCase{"InfiniteHostTimeHoldsTime", {10.0, kInf}, 10.0f, 0.0f}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Wall clock: time since construction, whatever the host time does.

TEST(WallClockTest, RunsOnWhileTheHostIsPaused) {
  PluginClock clock(kStart);
  // Host time 7.0 is ignored: time is (nowNs - startNs) / 1e9 = 1.5 s.
  clock.Update(7.0, kStart + 1'500'000'000, /*demoClock=*/false);
  EXPECT_FLOAT_EQ(clock.time, 1.5f);
  EXPECT_FLOAT_EQ(clock.deltaTime, 1.5f);  // the whole time since construction
  clock.Update(7.0, kStart + 2'000'000'000, false);
  EXPECT_FLOAT_EQ(clock.time, 2.0f);
  EXPECT_FLOAT_EQ(clock.deltaTime, 0.5f);
  EXPECT_EQ(clock.frame, 2);
}

TEST(WallClockTest, DeltaIsNotClampedAndIgnoresHostTime) {
  PluginClock clock(kStart);
  clock.Update(kNaN, kStart + 10'000'000'000, false);
  EXPECT_FLOAT_EQ(clock.deltaTime, 10.0f);
  // A now before the start gives a negative time, and the delta is not clamped: -1.0 - 10.0 =
  // -11.0.
  clock.Update(-3.0, kStart - 1'000'000'000, false);  // wall clock set back
  EXPECT_FLOAT_EQ(clock.time, -1.0f);
  EXPECT_FLOAT_EQ(clock.deltaTime, -11.0f);
}

// The default constructor samples WallClockNanoseconds itself, so startNs must fall between two
// reads taken around it.
TEST(WallClockTest, DefaultStartIsNow) {
  const int64_t before = WallClockNanoseconds();
  PluginClock clock;
  const int64_t after = WallClockNanoseconds();
  EXPECT_LE(before, clock.startNs);
  EXPECT_LE(clock.startNs, after);
}

// Flips whether FX_DEMO_CLOCK exists in this process's environment; the change stays in place for
// the tests that run after it.
void SetDemoClockVariable(bool present) {
#if defined(_WIN32)
  _putenv_s("FX_DEMO_CLOCK", present ? "1" : "");  // an empty value removes it there
#else
  if (present) {
    setenv("FX_DEMO_CLOCK", "", 1);  // present, even empty
  } else {
    unsetenv("FX_DEMO_CLOCK");
  }
#endif
}

// The switch is read once: after the variable is flipped against what the first read found, a
// second read must still agree with the first.
TEST(DemoClockSwitchTest, IsReadOncePerProcess) {
  const bool first = DemoClockEnabled();
  SetDemoClockVariable(!first);
  EXPECT_EQ(DemoClockEnabled(), first);

  // The two-argument update follows the same switch.
  PluginClock viaSwitch(kStart), explicitly(kStart);
  // The two-argument Update must pick demo or wall mode from DemoClockEnabled(); demo gives time
  // 10.0 and delta 0.25, wall gives 3.0 and 3.0, so a wrong pick shows.
  viaSwitch.Update(10.0, kStart + 3'000'000'000);
  explicitly.Update(10.0, kStart + 3'000'000'000, first);
  EXPECT_FLOAT_EQ(viaSwitch.time, explicitly.time);
  EXPECT_FLOAT_EQ(viaSwitch.deltaTime, explicitly.deltaTime);
}

// ---------------------------------------------------------------------------
// beatClock from the bar phase.

struct BeatCase {
  std::string name;
  std::vector<float> phases;
  float barCounter;
  float beatClock;  // from the last Advance
};

class BeatClockTest : public ::testing::TestWithParam<BeatCase> {};

TEST_P(BeatClockTest, CountsBars) {
  const BeatCase& c = GetParam();
  BeatCounter beats;
  float beatClock = 0.0f;
  for (float p : c.phases) beatClock = beats.Advance(p);
  EXPECT_FLOAT_EQ(beats.barCounter, c.barCounter);
  EXPECT_FLOAT_EQ(beatClock, c.beatClock);
}

const float kNaNf = std::numeric_limits<float>::quiet_NaN();
const float kInff = std::numeric_limits<float>::infinity();

// Advance returns barCounter plus the phase, after counting a bar when the phase falls by more
// than half: 0.9 to 0.02 falls 0.88 and counts, 0.75 to 0.25 falls exactly 0.5 and does not. A
// non-finite phase keeps the last finite one, so 0.9, NaN, 0.02 still counts against 0.9; a
// transport stopped at 0 after 0.9 counts one bar and then stays.
INSTANTIATE_TEST_SUITE_P(
    Sequences, BeatClockTest,
    ::testing::Values(BeatCase{"WrapCountsABar", {0.9f, 0.95f, 0.02f}, 1.0f, 1.02f},
                      BeatCase{"FallOfExactlyHalfIsNotABar", {0.25f, 0.75f, 0.25f}, 0.0f, 0.25f},
                      BeatCase{"RelocatingBackCountsABar", {0.7f, 0.1f}, 1.0f, 1.1f},
                      BeatCase{"SeveralBars", {0.8f, 0.1f, 0.9f, 0.0f, 0.6f, 0.05f}, 3.0f, 3.05f},
                      BeatCase{"StoppedTransportKeepsCounting", {0.9f, 0.0f, 0.0f, 0.0f}, 1.0f, 1.0f},
                      BeatCase{"NeverSetIsZero", {0.0f, 0.0f}, 0.0f, 0.0f},
                      // A phase that is not finite holds the last phase.
                      BeatCase{"NaNPhaseHolds", {0.9f, kNaNf}, 0.0f, 0.9f},
                      BeatCase{"WrapAfterNaNStillCounts", {0.9f, kNaNf, 0.02f}, 1.0f, 1.02f},
                      BeatCase{"InfinitePhaseHolds", {0.3f, kInff, 0.4f}, 0.0f, 0.4f}),
    [](const auto& info) { return info.param.name; });

// Peek gives barCounter plus the phase without counting, so on the wrapping frame a Peek before
// Advance sees 0.02 while Advance sees 1.02; afterwards both agree, and Peek(NaN) uses the held
// phase 0.02.
TEST(BeatClockPeekTest, IsOneBarLowerOnTheWrappingFrame) {
  BeatCounter beats;
  beats.Advance(0.9f);
  const float pre = beats.Peek(0.02f);  // pre-pass and state passes run first
  const float main = beats.Advance(0.02f);
  EXPECT_FLOAT_EQ(pre, 0.02f);
  EXPECT_FLOAT_EQ(main, 1.02f);
  EXPECT_FLOAT_EQ(beats.Peek(0.02f), 1.02f);  // and Peek never counts
  EXPECT_FLOAT_EQ(beats.Peek(kNaNf), 1.02f);
}

// ---------------------------------------------------------------------------
// Frame step of physics and debris.

struct StepCase {
  std::string name;
  std::vector<double> hostTimes;  // -1 stands for Reset() (targets re-created)
  float step;
};

// Marker for a Reset() in a host-time list; no case uses -1.0 as a real host time.
constexpr double kResetMark = -1.0;

class FrameStepSequenceTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(FrameStepSequenceTest, ClampsAndFallsBack) {
  const StepCase& c = GetParam();
  FrameStep frameStep;
  for (double t : c.hostTimes) {
    if (t == kResetMark) {
      frameStep.Reset();
    } else {
      frameStep.Update(t);
    }
  }
  EXPECT_FLOAT_EQ(frameStep.step, c.step);
}

// Expected step: the host-time difference clamped to [1/240, 1/15] when a previous time is kept
// and the difference is positive, else 1/60. Zero or backward differences give 1/60, not 1/240;
// Reset() and a NaN frame leave no previous time; an infinite time clamps to 1/15 and makes the
// following 10.02 a backward step. The negative pair -5.0, -4.98 also expects 1/60 although it is
// 0.02 apart.
INSTANTIATE_TEST_SUITE_P(
    Sequences, FrameStepSequenceTest,
    ::testing::Values(StepCase{"BeforeAnyFrame", {}, kStep60}, StepCase{"FirstFrame", {10.0}, kStep60},
                      StepCase{"ThirtyFps", {10.0, 10.0 + 1.0 / 30.0}, 1.0f / 30.0f},
                      StepCase{"FromTimeZero", {0.0, 0.02}, 0.02f},
                      StepCase{"TooShortClampsTo240", {10.0, 10.001}, kStep240},
                      StepCase{"JumpForward2sClampsTo15", {10.0, 12.0}, kStep15},
                      StepCase{"PausedHost", {10.0, 10.0, 10.0}, kStep60},
                      StepCase{"NeverSetTime", {0.0, 0.0, 0.0}, kStep60},
                      StepCase{"RunningBackwards", {10.0, 9.0}, kStep60},
                      StepCase{"NegativeHostTime", {-5.0, -4.98}, kStep60},
                      StepCase{"ResetForgetsPreviousTime", {10.0, kResetMark, 10.02}, kStep60},
                      StepCase{"RunsOnAfterReset", {10.0, kResetMark, 10.02, 10.04}, 0.02f},
                      StepCase{"NaNHostTime", {10.0, kNaN}, kStep60},
                      StepCase{"FrameAfterNaNHasNoPrevious", {10.0, kNaN, 10.02}, kStep60},
                      StepCase{"RecoversAfterNaN", {10.0, kNaN, 10.02, 10.04}, 0.02f},
                      StepCase{"InfiniteHostTime", {10.0, kInf}, kStep15},
                      StepCase{"BackFromInfinity", {10.0, kInf, 10.02}, kStep60}),
    [](const auto& info) { return info.param.name; });

TEST(FrameStepTimeTest, IsStoredEveryFrame) {
  FrameStep frameStep;
  frameStep.Update(12.0);
  EXPECT_EQ(frameStep.stepTime, 12.0);
  frameStep.Update(3.0);  // backwards: 1/60, but the time is still taken
  EXPECT_EQ(frameStep.stepTime, 3.0);
  // A NaN host time must not leave stepTime as NaN.
  frameStep.Update(kNaN);
  EXPECT_FALSE(std::isnan(frameStep.stepTime));
}

// ---------------------------------------------------------------------------
// State step of the memory passes.

struct StateFrame {
  double hostTime;
  bool targetsJustCreated = false;
  bool glRelease = false;  // Reset() before this frame
};

struct StateCase {
  std::string name;
  std::vector<StateFrame> frames;
  bool resets;  // on the last frame
  float dt;
};

class StateStepSequenceTest : public ::testing::TestWithParam<StateCase> {};

// Reset() runs before Update on a glRelease frame; only the last frame's reset flag is checked,
// and lastTime must not be NaN after the whole sequence.
TEST_P(StateStepSequenceTest, ResetsOrClamps) {
  const StateCase& c = GetParam();
  StateStep state;
  bool resets = false;
  for (const StateFrame& f : c.frames) {
    if (f.glRelease) state.Reset();
    resets = state.Update(f.hostTime, f.targetsJustCreated);
  }
  EXPECT_EQ(resets, c.resets);
  EXPECT_FLOAT_EQ(state.dt, c.dt);
  EXPECT_FALSE(std::isnan(state.lastTime));
}

// Expected state step: a reset with dt 1/60 on the first frame, after Reset(), on fresh targets,
// on a backward step or a 2 s jump, and on a non-finite time and the frame after it. Otherwise dt
// is the difference clamped to [1/240, 1/15]; unlike FrameStep a zero difference gives 1/240, a 1
// s gap clamps to 1/15 without a reset, and after a jump reset 12.02 runs on from 12.0.
INSTANTIATE_TEST_SUITE_P(
    Sequences, StateStepSequenceTest,
    ::testing::Values(
        StateCase{"FirstFrameResets", {{10.0}}, true, kStep60},
        StateCase{"SixtyFps", {{10.0}, {10.0 + 1.0 / 60.0}}, false, kStep60},
        StateCase{"TwentyMs", {{10.0}, {10.02}}, false, 0.02f},
        StateCase{"PausedHostClampsTo240", {{10.0}, {10.0}}, false, kStep240},
        StateCase{"NeverSetTime", {{0.0}, {0.0}, {0.0}}, false, kStep240},
        StateCase{"GapOfOneSecondClampsTo15", {{10.0}, {11.0}}, false, kStep15},
        StateCase{"JumpForward2sResets", {{10.0}, {12.0}}, true, kStep60},
        StateCase{"RunsOnAfterAJumpReset", {{10.0}, {12.0}, {12.02}}, false, 0.02f},
        StateCase{"RunningBackwardsResets", {{10.0}, {9.0}}, true, kStep60},
        StateCase{"TargetsJustCreatedReset", {{10.0}, {10.02, true}}, true, kStep60},
        StateCase{"GLReleaseForgetsLastTime", {{10.0}, {10.02, false, true}}, true, kStep60},
        StateCase{"NaNHostTimeResets", {{10.0}, {kNaN}}, true, kStep60},
        StateCase{"FrameAfterNaNResets", {{10.0}, {kNaN}, {10.02}}, true, kStep60},
        StateCase{"InfiniteHostTimeResets", {{10.0}, {kInf}}, true, kStep60},
        StateCase{"BackFromInfinityResets", {{10.0}, {kInf}, {10.02}}, true, kStep60}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------

TEST(EchoAgeTest, IsZeroWhenNotPositive) {
  struct Case {
    double hostTime, captureTime;
    float age;
  };
  // EchoAge is hostTime minus captureTime when that is positive, else 0; a NaN on either side also
  // gives 0.
  for (const Case& c : {Case{10.0, 9.5, 0.5f}, Case{10.0, 10.0, 0.0f}, Case{9.0, 10.0, 0.0f},
                        Case{kNaN, 10.0, 0.0f}, Case{10.0, kNaN, 0.0f}}) {
    EXPECT_FLOAT_EQ(EchoAge(c.hostTime, c.captureTime), c.age) << c.hostTime << " - " << c.captureTime;
  }
}

}  // namespace
}  // namespace kivfx
