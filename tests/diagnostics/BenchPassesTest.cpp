// `ffglhost bench --passes` end to end: the built tool runs the built plug-in
// with its pass timer and prints the per-group table.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "commands/Benchmark.h"
#include "DiagnosticsSupport.h"
#include "GLTest.h"
#include "framework/core/PassGroup.h"
#include "system/Process.h"

namespace {

// The tool reads the timer's line by the plug-in's labels, in their order; it
// keeps its own copy, since the tool does not build on the framework.
TEST(BenchPassesTest, ToolReadsTheGroupsThePluginWrites) {
  ASSERT_EQ(ffglhost::kPassGroups.size(), kivfx::kPassGroupLabels.size());
  for (size_t i = 0; i < kivfx::kPassGroupLabels.size(); ++i)
    EXPECT_STREQ(ffglhost::kPassGroups[i], kivfx::kPassGroupLabels[i]) << i;
}

TEST(BenchPassesTest, TableOfTheEightGroupsAtEverySize) {
  diagtest::TempFolder folder;
  ffglhost::ProcessOptions options;
  options.stdoutFile = folder.File("out.txt");
  options.stderrFile = folder.File("err.txt");
  // One size, one counted frame (rounded up to the timer's 30), no warm-up.
  const int code = ffglhost::RunProcess(kivtest::BuildPath("KIV_FFGLHOST"),
                                        {"bench", kivtest::BuildPath("KIV_PLUGIN"), "--passes", "--size", "64x16",
                                         "--sizes", "64x16", "--frames", "1", "--warmup", "0"},
                                        options);
  std::stringstream out, err;
  out << std::ifstream(folder.File("out.txt")).rdbuf();
  err << std::ifstream(folder.File("err.txt")).rdbuf();
  ASSERT_EQ(code, 0) << out.str() << err.str();
  const std::string text = out.str();
  EXPECT_NE(text.find("30 frames per size"), std::string::npos) << text;
  EXPECT_EQ(err.str().find("passes ms:"), std::string::npos) << "the timer's lines are read, not shown";

  double sum = 0.0;
  std::vector<const char*> rows(kivfx::kPassGroupLabels.begin(), kivfx::kPassGroupLabels.end());
  rows.push_back("frame");
  for (const char* group : rows) {
    std::smatch row;
    ASSERT_TRUE(std::regex_search(text, row, std::regex(std::string("\n  ") + group + R"( +(\d+\.\d{3}) +(\d+)%\n)")))
        << group << "\n"
        << text;
    if (std::string(group) != "frame") sum += std::stod(row[1].str());
    if (std::string(group) == "frame") {
      EXPECT_EQ(row[2].str(), "100");
      EXPECT_NEAR(std::stod(row[1].str()), sum, 0.01);
    }
  }
}

}  // namespace
