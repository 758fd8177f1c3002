// The performance monitor with a clock the test moves, a stand-in for the GL
// queries, and a temporary home whose KivFX folders are
//   first:  $HOME/Docs/KivFX/       (XDG_DOCUMENTS_DIR)
//   second: $HOME/Documents/KivFX/
#include <gtest/gtest.h>

#include <memory>

#include "DiagnosticsSupport.h"
#include "framework/diagnostics/PerformanceMonitor.h"
#include "platform/Platform.h"

namespace {

using diagtest::FakeQueries;
using diagtest::Lines;
using diagtest::ScopedVariable;
using diagtest::Touch;
using kivfx::PerformanceMonitor;
namespace fs = std::filesystem;

// Exact in binary, so that a line falls due on the same frame on every machine.
constexpr double kFrame = 1.0 / 64.0;
constexpr double kCpu = 1.0 / 256.0;  // seconds between FrameBegin and FrameEnd

// The numbers of a line.
struct Numbers {
  double scale = 0, fps = 0, gpu = 0, gpuMax = 0, cpu = 0, cpuMax = 0;
};
Numbers Parse(const std::string& line) {
  Numbers n;
  const size_t at = line.find("scale");
  const int read = at == std::string::npos
                       ? 0
                       : std::sscanf(line.c_str() + at, "scale %lf%% %lf fps gpu %lf ms (max %lf) cpu %lf ms (max %lf)",
                                     &n.scale, &n.fps, &n.gpu, &n.gpuMax, &n.cpu, &n.cpuMax);
  EXPECT_EQ(read, 6) << line;
  return n;
}

class PerformanceMonitorTest : public ::testing::Test {
 protected:
  diagtest::TempFolder home;
  ScopedVariable homeVariable{"HOME", home.path().c_str()};
  ScopedVariable documents{"XDG_DOCUMENTS_DIR", (home.path() / "Docs").c_str()};
  ScopedVariable config{"XDG_CONFIG_HOME", nullptr};
  ScopedVariable perf{"FX_PERF", nullptr};
  const fs::path first = home.path() / "Docs" / "KivFX";
  const fs::path second = home.path() / "Documents" / "KivFX";

  double now = 100.0;
  FakeQueries gpu;
  kivfx::PerfSwitch shared;

  void SetUp() override {
    ASSERT_FALSE(home.path().empty());
    shared.folders = platform::FindPerfFolders;
    ASSERT_EQ(shared.folders(), (std::vector<std::string>{first.string() + "/", second.string() + "/"}));
  }

  std::unique_ptr<PerformanceMonitor> Monitor() {
    return std::make_unique<PerformanceMonitor>([this] { return now; }, shared, gpu, "Kiv Lumivane");
  }
  // One frame of kCpu seconds; the GPU takes 2 ms of it.
  void Frame(PerformanceMonitor& monitor) {
    monitor.FrameBegin();
    gpu.gpuClock += 2000000;
    now += kCpu;
    monitor.FrameEnd(1920, 1080, 0.75f);
    now += kFrame - kCpu;
  }
  // Frames until `seconds` have passed.
  void Run(PerformanceMonitor& monitor, double seconds) {
    for (const double end = now + seconds; now < end;) Frame(monitor);
  }
};

TEST_F(PerformanceMonitorTest, OffByDefaultAndNoQueryCall) {
  auto monitor = Monitor();
  Run(*monitor, 12.0);
  EXPECT_FALSE(monitor->On());
  EXPECT_EQ(gpu.calls, 0);
  monitor->ReleaseQueries();
  EXPECT_EQ(gpu.calls, 0);
}

TEST_F(PerformanceMonitorTest, NoQueryNamesMeansNoGpuTimesUntilTheDriverGivesThem) {
  ScopedVariable on("FX_PERF", "");
  auto monitor = Monitor();
  gpu.noNames = true;
  Run(*monitor, 2.0);
  EXPECT_TRUE(monitor->On());
  EXPECT_EQ(gpu.timestamps, 0);
  gpu.noNames = false;
  Run(*monitor, 1.0);
  EXPECT_GT(gpu.timestamps, 0);
  EXPECT_EQ(gpu.onNameZero, 0);
  monitor->ReleaseQueries();
}

TEST_F(PerformanceMonitorTest, PerfVariableWritesToTheFirstFolderOnlyWhenItExists) {
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "first folder exists" : "no first folder");
    ScopedVariable on("FX_PERF", "");  // present, whatever its value
    if (exists) fs::create_directories(first);
    auto monitor = Monitor();
    testing::internal::CaptureStderr();
    Run(*monitor, 11.0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(monitor->On());
    EXPECT_EQ(monitor->Folder(), first.string() + "/");
    EXPECT_EQ(fs::exists(first), exists) << "no folder is ever created";
    EXPECT_EQ(Lines(first / "perf.log").size(), exists ? 2u : 0u);
    EXPECT_FALSE(fs::exists(second));
    fs::remove_all(first);
  }
}

TEST_F(PerformanceMonitorTest, LineDescribesTheWindow) {
  ScopedVariable on("FX_PERF", "1");
  fs::create_directories(first);
  auto monitor = Monitor();
  const double start = now;
  Run(*monitor, 5.0 - kFrame / 2);
  EXPECT_TRUE(Lines(first / "perf.log").empty()) << "the first line comes 5 s after the monitor turned on";
  Run(*monitor, kFrame);
  EXPECT_NEAR(now - start, 5.0, 2 * kFrame);
  const auto lines = Lines(first / "perf.log");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("  Kiv Lumivane       1920x1080  scale  75%  "), std::string::npos) << lines[0];
  // 64 frames a second, the GPU's 2 ms per frame, the CPU's 3.9 ms.
  const Numbers n = Parse(lines[0]);
  EXPECT_NEAR(n.fps, 64.0, 0.3);
  EXPECT_DOUBLE_EQ(n.gpu, 2.0);
  EXPECT_DOUBLE_EQ(n.gpuMax, 2.0);
  EXPECT_DOUBLE_EQ(n.cpu, 3.91);
  EXPECT_DOUBLE_EQ(n.cpuMax, 3.91);
}

TEST_F(PerformanceMonitorTest, MarkerInTheSecondFolderSwitchesOnAndItsRemovalOff) {
  Touch(second / "perf_on");
  auto monitor = Monitor();
  Run(*monitor, 5.5);
  EXPECT_TRUE(monitor->On());
  EXPECT_EQ(monitor->Folder(), second.string() + "/");
  ASSERT_EQ(Lines(second / "perf.log").size(), 1u);

  fs::remove(second / "perf_on");
  const double removed = now;
  while (monitor->On() && now < removed + 10.0) Frame(*monitor);
  EXPECT_LE(now - removed, 3.0 + kFrame) << "off within 3 s";
  Run(*monitor, 12.0);
  EXPECT_EQ(Lines(second / "perf.log").size(), 1u)
      << "no line after the marker went; the window in progress is dropped";

  // On again: a fresh window, its line 5 s later.
  Touch(first / "perf_on");
  while (!monitor->On() && now < removed + 30.0) Frame(*monitor);
  ASSERT_TRUE(monitor->On());
  Run(*monitor, 5.0 + kFrame);
  EXPECT_EQ(Lines(first / "perf.log").size(), 1u);
}

TEST_F(PerformanceMonitorTest, TwoInstancesWriteTwoLinesPerWindowIntoOneFile) {
  Touch(first / "perf_on");
  auto a = Monitor(), b = Monitor();
  for (const double end = now + 10.5; now < end;) {
    Frame(*a);
    Frame(*b);
  }
  EXPECT_EQ(Lines(first / "perf.log").size(), 4u);
}

TEST_F(PerformanceMonitorTest, UnwritableFolderWritesNothingAndTriesAgainAWindowLater) {
  Touch(first / "perf_on");
  fs::create_directories(first / "perf.log");  // a folder where the file should be: cannot be opened
  auto monitor = Monitor();
  testing::internal::CaptureStderr();
  Run(*monitor, 5.0 + kFrame);  // the line is due and fails
  const double failed = now;
  fs::remove(first / "perf.log");
  Run(*monitor, 4.9);
  EXPECT_FALSE(fs::exists(first / "perf.log")) << "the next attempt comes 5 s later";
  Run(*monitor, 0.2);
  EXPECT_EQ(Lines(first / "perf.log").size(), 1u);
  EXPECT_NEAR(now - failed, 5.0, 0.2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(PerformanceMonitorTest, LaggingGpuResultsStillCountCpuFrames) {
  Touch(first / "perf_on");
  gpu.available = false;
  auto monitor = Monitor();
  Run(*monitor, 5.0 + kFrame);
  auto lines = Lines(first / "perf.log");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("gpu  -1.00 ms (max   0.00)"), std::string::npos) << lines[0];
  EXPECT_NEAR(Parse(lines[0]).fps, 64.0, 0.3);
  EXPECT_DOUBLE_EQ(Parse(lines[0]).cpu, 3.91);
  // Four frames in flight at most: no timestamps once every slot waits.
  EXPECT_EQ(gpu.timestamps, 8);

  // The results arrive: the slots are read and measuring goes on.
  gpu.available = true;
  Run(*monitor, 5.0 + kFrame);
  lines = Lines(first / "perf.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("gpu   2.00 ms"), std::string::npos) << lines[1];
}

TEST_F(PerformanceMonitorTest, OnlyAnsweredSlotsAreReadAndBackwardPairsDropped) {
  Touch(first / "perf_on");
  auto monitor = Monitor();
  gpu.available = false;
  for (int i = 0; i < 3; ++i) Frame(*monitor);
  EXPECT_EQ(gpu.results, 0) << "no read of a result that is not back";
  gpu.available = true;
  // From now on the GPU's end timestamps come before its start ones.
  for (const double end = now + 6.0; now < end;) {
    monitor->FrameBegin();
    gpu.gpuClock -= 1000;
    now += kCpu;
    monitor->FrameEnd(64, 64, 1.0f);
    now += kFrame - kCpu;
  }
  EXPECT_GT(gpu.results, 6);
  const auto lines = Lines(first / "perf.log");
  ASSERT_EQ(lines.size(), 1u);
  // Only the three pairs from before count; a backward pair adds neither a
  // sample nor a wrapped-around time.
  const Numbers n = Parse(lines[0]);
  EXPECT_DOUBLE_EQ(n.gpu, 2.0);
  EXPECT_DOUBLE_EQ(n.gpuMax, 2.0);
}

TEST_F(PerformanceMonitorTest, GlReleaseDeletesTheQueriesAndKeepsTheWindow) {
  Touch(first / "perf_on");
  auto monitor = Monitor();
  Run(*monitor, 2.0);
  EXPECT_TRUE(monitor->QueriesMade());
  EXPECT_EQ(gpu.generated, 8);
  monitor->ReleaseQueries();
  EXPECT_EQ(gpu.deleted, 8);
  EXPECT_FALSE(monitor->QueriesMade());
  EXPECT_TRUE(monitor->On());
  monitor->ReleaseQueries();
  EXPECT_EQ(gpu.deleted, 8) << "deleted once";
  // The next frame makes new ones; the window goes on: its line is on time.
  Run(*monitor, 3.0 + kFrame);
  EXPECT_EQ(gpu.generated, 16);
  EXPECT_EQ(Lines(first / "perf.log").size(), 1u);
}

TEST_F(PerformanceMonitorTest, ScansAtMostEveryThreeSecondsForTheWholeProcess) {
  ScopedVariable on("FX_PERF", "1");
  int scans = 0;
  shared.folders = [&scans] {
    ++scans;
    return platform::FindPerfFolders();
  };
  auto a = Monitor(), b = Monitor();
  for (const double end = now + 9.5; now < end;) {
    Frame(*a);
    Frame(*b);
  }
  EXPECT_EQ(scans, 4);  // at 0, 3, 6 and 9 s
}

TEST_F(PerformanceMonitorTest, SwitchRefreshDueEveryThreeSecondsOrWhenTheClockWentBack) {
  int scans = 0;
  shared.folders = [&scans] {
    ++scans;
    return std::vector<std::string>{};
  };
  const double times[] = {100.0, 101.0, 102.9, 103.0, 104.0, 97.0, 95.5, 96.0};
  const int expected[] = {1, 1, 1, 2, 2, 2, 3, 3};  // 97.0: 9 s before the next scan (106); 95.5: 10.5 s
  for (int i = 0; i < 8; ++i) {
    shared.Refresh(times[i]);
    EXPECT_EQ(scans, expected[i]) << "at " << times[i];
  }
}

}  // namespace
