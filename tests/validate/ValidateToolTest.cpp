// `ffglhost validate` as CI runs it: the plug-in passes at the default level,
// the well-behaved fixture passes, and every broken fixture fails with the
// check that catches its fault named. The checks run in child processes of
// the tool, so these tests need no GL context of their own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GLTest.h"
#include "Process.h"

namespace {

struct ToolOutput {
  int exitCode = -1;
  std::string out;
};

ToolOutput Validate(const std::vector<std::string>& arguments) {
  char path[] = "/tmp/kiv_validate_XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  close(fd);
  std::vector<std::string> all = {"validate"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  ffglhost::ProcessOptions options;
  options.stdoutFile = path;
  ToolOutput result;
  result.exitCode = ffglhost::RunProcess(kivtest::BuildPath("KIV_FFGLHOST"), all, options);
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  result.out = text.str();
  std::remove(path);
  return result;
}

std::string Fixture(const std::string& name) {
  return kivtest::BuildPath("KIV_FIXTURE_PLUGINS") + "/fixture_" + name + ".so";
}

// The report line of one check, or "" when the check did not run.
std::string LineOf(const std::string& report, const std::string& check) {
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 6 && line.compare(6, check.size() + 1, check + " ") == 0) return line;
  return "";
}

struct BrokenFixture {
  const char* fixture;
  const char* check;   // the check that catches the fault
  const char* reason;  // a part of the reason it gives
};

void PrintTo(const BrokenFixture& broken, std::ostream* out) { *out << broken.fixture; }

class BrokenFixtureTest : public ::testing::TestWithParam<BrokenFixture> {};

TEST_P(BrokenFixtureTest, FailsTheCheckThatCatchesItsFault) {
  const BrokenFixture& broken = GetParam();
  const ToolOutput result = Validate({Fixture(broken.fixture)});
  EXPECT_EQ(result.exitCode, 1) << result.out;
  const std::string line = LineOf(result.out, broken.check);
  EXPECT_EQ(line.rfind("FAIL", 0), 0u) << broken.check << " in\n" << result.out;
  EXPECT_NE(line.find(broken.reason), std::string::npos) << line;
  EXPECT_NE(result.out.find("reproduce: ffglhost validate " + Fixture(broken.fixture) + " --level 5 --seed 1 --only " +
                            broken.check),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("FAILED:"), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, BrokenFixtureTest,
    ::testing::Values(
        BrokenFixture{"no_plugmain", "library.load", "exports no plugMain"},
        BrokenFixture{"fails_instantiate", "lifecycle.viewports", "instantiate (code 18) at 64x36 failed"},
        BrokenFixture{"leaves_blend", "lifecycle.viewports", "GL_BLEND is enabled"},
        BrokenFixture{"leaves_texture", "lifecycle.viewports", "GL_TEXTURE_BINDING_2D on unit 3"},
        BrokenFixture{"raises_gl_error", "lifecycle.viewports", "GL error pending: GL_INVALID_OPERATION"},
        BrokenFixture{"leaks_texture", "lifecycle.viewports", "GL objects left after de-instantiating"},
        BrokenFixture{"overflows_display_name", "parameters.string-buffers", "(past maxToWrite)"},
        BrokenFixture{"crashes_on_odd_time", "frames.odd-values", "the plug-in crashed: "},
        BrokenFixture{"draws_straight_colour", "frames.random-parameters", "not premultiplied colour"},
        BrokenFixture{"joins_framebuffer_bindings", "lifecycle.viewports", "GL_READ_FRAMEBUFFER_BINDING is "},
        // Its GLEW is not the host's: never loaded, the first GL call crashes.
        BrokenFixture{"skips_gl_loader", "lifecycle.viewports", "the plug-in crashed: "}),
    [](const ::testing::TestParamInfo<BrokenFixture>& info) { return std::string(info.param.fixture); });

TEST(ValidateToolTest, KivLumivanePassesEveryCheckAtTheDefaultLevel) {
  const ToolOutput result = Validate({kivtest::BuildPath("KIV_PLUGIN")});
  EXPECT_EQ(result.exitCode, 0) << result.out;
  EXPECT_NE(result.out.find(" passed, 0 failed, 0 skipped of "), std::string::npos) << result.out;
  EXPECT_EQ(LineOf(result.out, "timing.frames").rfind("PASS", 0), 0u) << result.out;
}

class WellBehavedFixtureTest : public ::testing::TestWithParam<const char*> {};

TEST_P(WellBehavedFixtureTest, PassesEveryCheckAtTheDefaultLevel) {
  const ToolOutput result = Validate({kivtest::BuildPath("KIV_FIXTURE_PLUGINS") + "/" + GetParam() + ".so"});
  EXPECT_EQ(result.exitCode, 0) << result.out;
}

// The pass-through fixture and the effect-memory example built on the framework.
INSTANTIATE_TEST_SUITE_P(Fixtures, WellBehavedFixtureTest, ::testing::Values("fixture_passthrough", "memory_trails"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(ValidateToolTest, JsonReportNamesTheFailureAndItsReproduction) {
  const ToolOutput result = Validate({Fixture("crashes_on_odd_time"), "--only", "frames", "--seed", "7", "--json"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out.rfind("{\n", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("\"passed\": false"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("{\"name\": \"frames.random-parameters\", \"status\": \"pass\""), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("{\"name\": \"frames.odd-values\", \"status\": \"fail\""), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\"reproduce\": \"ffglhost validate " + Fixture("crashes_on_odd_time") +
                            " --level 5 --seed 7 --only frames.odd-values\""),
            std::string::npos)
      << result.out;
}

TEST(ValidateToolTest, TheSameSeedRepeatsTheSameRandomCalls) {
  const auto fuzzLine = [](const std::string& seed) {
    const std::string line = LineOf(Validate({Fixture("passthrough"), "--only", "fuzz", "--level", "1", "--seed", seed}).out,
                                    "fuzz.host-calls");
    return line.substr(line.find(" s  ") + 4);  // without the time
  };
  const std::string first = fuzzLine("3");
  EXPECT_NE(first.find("random host calls"), std::string::npos) << first;
  EXPECT_EQ(fuzzLine("3"), first);
  EXPECT_NE(fuzzLine("4"), first);
}

TEST(ValidateToolTest, CommandLineMistakesExitWithCodeTwo) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{Fixture("passthrough"), "--level", "0"},
        std::vector<std::string>{Fixture("passthrough"), "--level", "11"},
        std::vector<std::string>{Fixture("passthrough"), "--seed", "-1"},
        std::vector<std::string>{Fixture("passthrough"), "--only", "no.such-check"},
        std::vector<std::string>{}})
    EXPECT_EQ(Validate(arguments).exitCode, 2) << testing::PrintToString(arguments);
}

}  // namespace
