// The diagnostics of the built plug-in through the strict host: the pass
// timer's line on standard error, the monitor's timestamp queries made while
// it is on and deleted at the GL release, and no query at all while both are
// off. Both read their switches when the library loads or at its first frame,
// so each case needs the plug-in not yet loaded in this process (CTest runs
// every case in a process of its own).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <regex>

#include "DiagnosticsSupport.h"
#include "host/EglContext.h"
#include "GLObjectCensus.h"
#include "StrictHost.h"
#include "framework/diagnostics/PassTimer.h"
#include "framework/diagnostics/PerformanceMonitor.h"
#include "platform/Platform.h"

namespace {

using diagtest::ScopedVariable;
using ffglhost::Image;
using kivtest::GLObjectCensus;
using kivtest::StrictHost;

// Wide and low: the analysis field is 480 texels wide whatever the size, and
// its height follows the aspect (480 x 120 here), which keeps frames cheap.
constexpr int kWidth = 64, kHeight = 16;

bool PluginLoaded() {
  void* handle = dlopen(kivtest::BuildPath("KIV_PLUGIN").c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

Image Figure(int width, int height) {
  Image image(width, height);
  for (int y = height / 4; y < height * 3 / 4; ++y)
    for (int x = width / 3; x < width * 2 / 3; ++x) {
      uint8_t* p = image.pixel(x, y);
      p[0] = 150, p[1] = 120, p[2] = 90, p[3] = 255;
    }
  return image;
}

class DiagnosticsGLTest : public kivtest::GLTest {
 protected:
  diagtest::TempFolder home;
  ScopedVariable homeVariable{"HOME", home.path().c_str()};
  ScopedVariable documents{"XDG_DOCUMENTS_DIR", nullptr};
  ScopedVariable config{"XDG_CONFIG_HOME", nullptr};

  void SetUp() override {
    kivtest::GLTest::SetUp();
    if (PluginLoaded()) GTEST_SKIP() << "the plug-in is loaded already; run this case on its own";
  }
  static size_t Queries() { return GLObjectCensus::Take().Count("query"); }
};

TEST_F(DiagnosticsGLTest, BothOffMakeNoQuery) {
  ScopedVariable perf("FX_PERF", nullptr);
  ScopedVariable passTimes("FX_PASS_TIMES", nullptr);
  const size_t before = Queries();
  StrictHost host(kWidth, kHeight);
  for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(host.Process(Figure(kWidth, kHeight), frame / 30.0));
  EXPECT_EQ(Queries(), before);
}

TEST_F(DiagnosticsGLTest, MonitorQueriesLiveFromItsFirstFrameToTheGlRelease) {
  ScopedVariable perf("FX_PERF", "1");
  ScopedVariable passTimes("FX_PASS_TIMES", nullptr);
  const size_t before = Queries();
  StrictHost host(kWidth, kHeight);
  for (int frame = 0; frame < 6; ++frame) ASSERT_TRUE(host.Process(Figure(kWidth, kHeight), frame / 30.0));
  EXPECT_EQ(Queries(), before + 8) << "four frames' start and end timestamps";
  host.instance().Release();
  EXPECT_EQ(Queries(), before);
}

TEST_F(DiagnosticsGLTest, PassTimesPrintOneLineEveryThirtyFrames) {
  ScopedVariable perf("FX_PERF", nullptr);
  ScopedVariable passTimes("FX_PASS_TIMES", "");  // present, whatever its value
  StrictHost host(kWidth, kHeight);
  testing::internal::CaptureStderr();
  for (int frame = 0; frame < 30; ++frame) ASSERT_TRUE(host.Process(Figure(kWidth, kHeight), frame / 30.0));
  const std::string output = testing::internal::GetCapturedStderr();

  const std::regex line(
      R"(passes ms: stab (\S+) fields (\S+) hist (\S+) pre (\S+) state (\S+) main (\S+) blit (\S+) debris (\S+)\n)");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(output, match, line)) << output;
  EXPECT_EQ(match.prefix().str().find("passes ms:"), std::string::npos) << "one line only";
  EXPECT_EQ(match.suffix().str().find("passes ms:"), std::string::npos) << "one line only";
  double ms[8];
  for (int i = 0; i < 8; ++i) {
    ms[i] = std::stod(match[i + 1].str());
    EXPECT_GE(ms[i], 0.0) << i;
  }
  double frame = 0.0;
  for (double group : ms) frame += group;
  const double fields = ms[1], state = ms[4], main = ms[5];
  EXPECT_GT(fields, 0.0);
  EXPECT_GT(main, 0.0);
  // Lumivane keeps no state: the group lasts from its start to the main
  // group's, a sliver of the frame.
  EXPECT_LT(state, 0.05 * frame) << output;
}

// The units on the GL queries themselves, without the plug-in.
class DiagnosticsUnitGLTest : public kivtest::GLTest {};

TEST_F(DiagnosticsUnitGLTest, MonitorReadsGpuTimesBackFromTimestampQueries) {
  diagtest::TempFolder folder;
  diagtest::Touch(folder.path() / "perf_on");
  kivfx::PerfSwitch shared;
  shared.folders = [&folder] { return std::vector<std::string>{folder.path().string() + "/"}; };
  double now = 50.0;
  {
    kivfx::PerformanceMonitor monitor([&now] { return now; }, shared, kivfx::GpuQueries::GL(), "Test");
    for (int frame = 0; frame <= 80; ++frame) {
      monitor.FrameBegin();
      glFinish();
      now += 1.0 / 16.0;
      monitor.FrameEnd(32, 32, 1.0f);
    }
    monitor.ReleaseQueries();
  }
  const auto lines = diagtest::Lines(folder.path() / "perf.log");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find("gpu  -1.00"), std::string::npos) << "the results came back: " << lines[0];
}

TEST_F(DiagnosticsUnitGLTest, PassTimerInASecondContextMakesItsOwnQueries) {
  std::vector<std::string> lines;
  kivfx::PassTimer timer(true, kivfx::GpuQueries::GL(), [&lines](const std::string& line) { lines.push_back(line); });
  const auto frame = [&timer] {
    timer.Begin(kivfx::PassGroup::Stab);
    timer.Begin(kivfx::PassGroup::Main);
    glFlush();
    timer.FrameEnd();
  };
  frame();
  const size_t queries = GLObjectCensus::Take().Count("query");
  {
    ffglhost::EglContext other;
    ASSERT_TRUE(other.valid()) << other.error();
    ASSERT_TRUE(other.makeCurrent());
    frame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the first context's query names used in the second";
  }
  ASSERT_TRUE(kivtest::SharedContext().makeCurrent());
  for (int i = 0; i < 28; ++i) frame();
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(GLObjectCensus::Take().Count("query"), queries) << "back in the first context, its own queries again";
}

// A host that destroys a context and makes a new one may get the same handle
// back: the new context must not be handed the old one's query names.
TEST_F(DiagnosticsUnitGLTest, PassTimerQueriesGoWithTheContextsLastInstance) {
  kivfx::PassTimer timer(true, kivfx::GpuQueries::GL(), [](const std::string&) {});
  const auto frame = [&timer] {
    for (int group = 0; group < kivfx::kPassGroupCount; ++group) timer.Begin(static_cast<kivfx::PassGroup>(group));
    glFlush();
    timer.FrameEnd();
  };
  void* oldHandle = nullptr;
  bool handleCameBack = false;
  for (int round = 0; round < 4; ++round) {
    ffglhost::EglContext context;
    ASSERT_TRUE(context.valid()) << context.error();
    ASSERT_TRUE(context.makeCurrent());
    handleCameBack = handleCameBack || context.handle() == oldHandle;
    oldHandle = context.handle();
    const size_t before = GLObjectCensus::Take().Count("query");
    timer.Attach();
    frame();
    frame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "round " << round << ": another context's names";
    EXPECT_EQ(GLObjectCensus::Take().Count("query"), before + kivfx::kPassGroupCount) << "round " << round;
    timer.Detach();
    EXPECT_EQ(GLObjectCensus::Take().Count("query"), before) << "round " << round << ": the queries outlive GL release";
    ffglhost::EglContext::releaseCurrent();
  }
  ASSERT_TRUE(kivtest::SharedContext().makeCurrent());
  if (!handleCameBack) std::printf("(the driver gave every context a new handle this time)\n");
}

}  // namespace
