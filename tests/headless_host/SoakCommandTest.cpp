// `ffglhost soak` as a user runs it: a plug-in that leaks fails with the
// growth named, a clean one passes with both figures stated, mistakes on the
// command line exit 2. The fixture plug-ins keep their instances in a plain
// global, so they are soaked on one render thread.
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "commands/Soak.h"
#include "ToolRun.h"

namespace {

using kivtest::FixturePlugin;
using kivtest::RunTool;

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

const std::vector<std::string> kShortSoak = {"--minutes", "0.25", "--sample-seconds", "0.5", "--threads", "1"};

std::vector<std::string> Soak(const std::string& plugin) {
  std::vector<std::string> arguments = {"soak", plugin};
  arguments.insert(arguments.end(), kShortSoak.begin(), kShortSoak.end());
  return arguments;
}

TEST(SoakCommandTest, APlugInThatLeaksATextureForEveryInstanceFails) {
  const auto result = RunTool(Soak(FixturePlugin("leaks_texture")));
  EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
  EXPECT_TRUE(Contains(result.out, "GL objects")) << result.out;
  EXPECT_TRUE(Contains(result.out, "GROWS")) << result.out;
  EXPECT_TRUE(Contains(result.err, "the GL object count grows")) << result.err;
  // The default tolerances, stated.
  EXPECT_TRUE(Contains(result.out, "(tolerance 4.000)")) << result.out;
  EXPECT_TRUE(Contains(result.out, "(tolerance 1.000)")) << result.out;
}

// Fifteen seconds say little about memory per minute (and a sanitizer's
// quarantine keeps freed memory for a while), so this short run allows a
// wide memory slope and judges the GL objects.
TEST(SoakCommandTest, ACleanPlugInPassesAndStatesFiguresAndTolerances) {
  std::vector<std::string> arguments = Soak(FixturePlugin("passthrough"));
  arguments.insert(arguments.end(), {"--memory-tolerance", "4096"});
  const auto result = RunTool(arguments);
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_TRUE(Contains(result.out, "resident memory")) << result.out;
  EXPECT_TRUE(Contains(result.out, "(tolerance 4096.000)")) << result.out;
  EXPECT_TRUE(Contains(result.out, "(tolerance 1.000)")) << result.out;
  EXPECT_FALSE(Contains(result.out, "GROWS")) << result.out;
  EXPECT_TRUE(Contains(result.err, "soak: 0:")) << "progress on standard error: " << result.err;
}

// Every allocation of the plug-in fails: one that leaves the driver's
// GL_OUT_OF_MEMORY to the host ends the soak with the call named; the
// pass-through fixture allocates nothing and passes, with the count stated.
TEST(SoakCommandTest, FailingAllocationsCatchAPlugInThatLeavesTheErrorBehind) {
  std::vector<std::string> arguments = Soak(FixturePlugin("trusts_allocations"));
  arguments.insert(arguments.end(), {"--gl-faults", "1"});
  const auto trusting = RunTool(arguments);
  EXPECT_EQ(trusting.exitCode, 1) << trusting.out << trusting.err;
  EXPECT_TRUE(Contains(trusting.err, "GL error pending: GL_OUT_OF_MEMORY")) << trusting.err;
  arguments = Soak(FixturePlugin("passthrough"));
  arguments.insert(arguments.end(), {"--gl-faults", "1", "--memory-tolerance", "4096"});
  const auto careful = RunTool(arguments);
  EXPECT_EQ(careful.exitCode, 0) << careful.out << careful.err;
  EXPECT_TRUE(Contains(careful.out, "GL faults        0 of 0 allocations failed (share 1)")) << careful.out;
}

TEST(SoakCommandTest, MistakesExitTwo) {
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"soak"}, "give the plug-in library"},
      {{"soak", "x.so", "--minutes", "0"}, "--minutes \"0\""},
      {{"soak", "x.so", "--threads", "0"}, "--threads \"0\""},
      {{"soak", "x.so", "--hours", "1"}, "unknown option --hours"},
      {{"soak", "x.so", "--gl-faults", "2"}, "--gl-faults \"2\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto result = RunTool(c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
  }
}

TEST(SoakCommandTest, MissingPlugInExitsOne) {
  const auto result = RunTool({"soak", "/nonexistent/plugin.so", "--minutes", "0.1"});
  EXPECT_EQ(result.exitCode, 1);
}

TEST(SoakSlopeTest, LeastSquaresSlope) {
  const struct {
    std::vector<double> x, y;
    double slope;
  } cases[] = {
      {{0, 1, 2, 3}, {5, 5, 5, 5}, 0.0},
      {{0, 1, 2, 3}, {1, 3, 5, 7}, 2.0},
      {{0, 1, 2, 3}, {4, 0, 4, 0}, -0.8},  // noise around a flat line
      {{1, 1, 1}, {1, 2, 3}, 0.0},         // no spread in x
      {{2}, {7}, 0.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(ffglhost::LeastSquaresSlope(c.x, c.y), c.slope, 1e-9);
}

}  // namespace
