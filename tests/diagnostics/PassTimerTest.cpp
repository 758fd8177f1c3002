// The pass timer with a stand-in for the GL queries: which group each query
// measures, when results are read, and the line every 30 frames.
#include <gtest/gtest.h>

#include "DiagnosticsSupport.h"
#include "framework/diagnostics/PassTimer.h"

namespace {

using diagtest::FakeQueries;
using kivfx::PassGroup;
using kivfx::PassTimer;

// The eight groups in the order the timer's line prints them; Rig and the disabled test begin
// every one of them in this order in each frame.
constexpr PassGroup kGroups[] = {PassGroup::Stab,  PassGroup::Fields, PassGroup::Hist, PassGroup::Pre,
                                 PassGroup::State, PassGroup::Main,   PassGroup::Blit, PassGroup::Debris};

// Members are built in declaration order, so gpu and lines exist before timer is constructed with
// references to them; the enabled timer sends each finished line into lines.
struct Rig {
  FakeQueries gpu;
  std::vector<std::string> lines;
  PassTimer timer{true, gpu, [this](const std::string& line) { lines.push_back(line); }};

  // A frame in which every group's query reports `ns`.
  void Frame(uint64_t ns = 1500000) {
    // Each BeginElapsed from here on stores ns under the new query name, so every group's result
    // read back this frame equals ns.
    gpu.elapsed = ns;
    // Beginning a group closes the one before it and FrameEnd closes the last, which is why one
    // frame of eight groups shows eight ends.
    for (PassGroup group : kGroups) timer.Begin(group);
    timer.FrameEnd();
  }
};

// Sixty frames are two 30-frame windows, so a counting timer would have printed twice; the
// disabled timer must make no query call at all, not even Generate.
TEST(PassTimerTest, DisabledMakesNoQueryCall) {
  FakeQueries gpu;
  int lines = 0;
  PassTimer timer(false, gpu, [&lines](const std::string&) { ++lines; });
  for (int frame = 0; frame < 60; ++frame) {
    for (PassGroup group : kGroups) timer.Begin(group);
    timer.FrameEnd();
  }
  EXPECT_EQ(gpu.calls, 0);
  EXPECT_EQ(lines, 0);
}

TEST(PassTimerTest, EachGroupLastsUntilTheNextAndResultsAreReadAtFrameEnd) {
  Rig rig;
  rig.Frame();
  EXPECT_EQ(rig.gpu.generated, 8) << "eight queries";
  EXPECT_EQ(rig.gpu.begins, 8);
  EXPECT_EQ(rig.gpu.ends, 8) << "one end per group, the last at the frame's end";
  EXPECT_EQ(rig.gpu.results, 8);
  // Forty more frames would need new names if the timer made queries per frame; the count staying
  // at 8 shows they are made once and reused.
  for (int i = 0; i < 40; ++i) rig.Frame();
  EXPECT_EQ(rig.gpu.generated, 8) << "made once";
}

// With noNames every Generate returns name 0; the timer must not begin, end or read a query on 0
// that frame and must generate again in the next one.
TEST(PassTimerTest, NoQueryNamesMeansNoTimesThatFrameAndATryInTheNext) {
  Rig rig;
  rig.gpu.noNames = true;
  rig.Frame();
  EXPECT_EQ(rig.gpu.begins, 0);
  EXPECT_EQ(rig.gpu.ends, 0);
  EXPECT_EQ(rig.gpu.results, 0);
  rig.gpu.noNames = false;
  rig.Frame();
  EXPECT_EQ(rig.gpu.begins, 8);
  EXPECT_EQ(rig.gpu.onNameZero, 0);
}

// Thirty frames of 1.5 ms per group sum to 45 ms, and 45 / 30 prints 1.500 for each group.
TEST(PassTimerTest, OneLineEveryThirtyFramesWithPerFrameAverages) {
  Rig rig;
  for (int i = 0; i < 29; ++i) rig.Frame(1500000);
  EXPECT_TRUE(rig.lines.empty());
  rig.Frame(1500000);
  ASSERT_EQ(rig.lines.size(), 1u);
  EXPECT_EQ(rig.lines[0],
            "passes ms: stab 1.500 fields 1.500 hist 1.500 pre 1.500 state 1.500 main 1.500 blit 1.500 debris 1.500\n");
  // Sums start again; a group that ran in only some frames is still divided by 30.
  for (int i = 0; i < 30; ++i) {
    // Main runs 3 ms in all 30 frames, 90 / 30 = 3.000; debris runs 3 ms in 10 frames, 30 / 30 =
    // 1.000; groups never begun print 0.000.
    rig.gpu.elapsed = 3000000;
    rig.timer.Begin(PassGroup::Main);
    if (i < 10) rig.timer.Begin(PassGroup::Debris);
    rig.timer.FrameEnd();
  }
  ASSERT_EQ(rig.lines.size(), 2u);
  EXPECT_EQ(rig.lines[1],
            "passes ms: stab 0.000 fields 0.000 hist 0.000 pre 0.000 state 0.000 main 3.000 blit 0.000 debris 1.000\n");
}

// Attach counts users of the context's queries: after two attaches the first Detach deletes
// nothing, the second deletes all 8, and a later Attach generates 8 fresh ones, 16 in all.
TEST(PassTimerTest, AContextsQueriesGoWithItsLastUser) {
  Rig rig;
  rig.timer.Attach();
  rig.timer.Attach();
  rig.Frame();
  rig.timer.Detach();
  EXPECT_EQ(rig.gpu.deleted, 0) << "another instance of the context still times its frames";
  rig.Frame();
  rig.timer.Detach();
  EXPECT_EQ(rig.gpu.deleted, 8) << "the last user of the context lets go";
  // A context that comes later under the same handle makes its own.
  rig.timer.Attach();
  rig.Frame();
  EXPECT_EQ(rig.gpu.generated, 16);
  rig.timer.Detach();
  EXPECT_EQ(rig.gpu.deleted, 16);
}

// Attach and Detach on a disabled timer must not reach the query object either.
TEST(PassTimerTest, DisabledTimerIgnoresUsers) {
  FakeQueries gpu;
  PassTimer timer(false, gpu, [](const std::string&) {});
  timer.Attach();
  timer.Detach();
  EXPECT_EQ(gpu.calls, 0);
}

}  // namespace
