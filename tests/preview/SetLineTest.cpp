// The render command the preview prints for the current settings: only the
// changed parameters, each as ResolveAssignment reads it back, and every word
// quoted so that a shell hands it over unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "system/Process.h"
#include "SetLine.h"

namespace {

using ffglhost::ParameterInfo;
using ffglhost::preview::CurrentValue;

ffglhost::PluginDescription Table() {
  ffglhost::PluginDescription info;
  info.parameters.resize(4);
  info.parameters[0].name = "Hue";
  info.parameters[0].type = 10;
  info.parameters[0].defaultValue = 0.78f;
  info.parameters[1].name = "Scope";
  info.parameters[1].type = 11;
  info.parameters[1].defaultValue = 1.0f;
  info.parameters[1].options = {{"Full Frame", 0}, {"Person", 1}};
  info.parameters[2].name = "Keep";
  info.parameters[2].type = 10;
  info.parameters[2].defaultValue = 0.9f;
  info.parameters[3].name = "Caption";
  info.parameters[3].type = 100;
  // Each parameter's index is its position in the table, so the values handed to
  // ChangedAssignments line up with the parameters by position.
  for (uint32_t i = 0; i < info.parameters.size(); ++i) info.parameters[i].index = i;
  return info;
}

TEST(SetLineTest, OnlyChangedParametersInTableOrder) {
  const ffglhost::PluginDescription info = Table();
  // Every value equals its default and Caption's text is empty, so nothing counts as changed.
  EXPECT_TRUE(ffglhost::preview::ChangedAssignments(info, {{0.78f, ""}, {1.0f, ""}, {0.9f, ""}, {0.0f, ""}}).empty());
  const std::vector<std::string> changed =
      ffglhost::preview::ChangedAssignments(info, {{0.3f, ""}, {0.0f, ""}, {0.9f, ""}, {0.0f, "it's"}});
  // Keep is still at 0.9 and is left out; Scope's 0.0 comes back as its option name, and Hue's 0.3
  // prints as "0.3".
  EXPECT_EQ(changed, (std::vector<std::string>{"Hue=0.3", "Scope=Full Frame", "Caption=it's"}));
}

// Every word of the printed line comes out of a POSIX shell as it went in.
TEST(SetLineTest, TheShellReadsEveryWordBackUnchanged) {
  // Quotes, command substitution, backticks, a variable, a separator, a glob, the empty word and a
  // percent sign are each changed or split by a shell unless quoted.
  const std::vector<std::string> words = {"plain_Word-1.5", "Scope=Full Frame", "it's", "$(touch x) `y` $HOME",
                                          "a\"b", "semi;colon", "star*", "", "50%"};
  // printf repeats its format for each argument, so every word comes back on a line of its own, in
  // order.
  std::string script = "printf '%s\\n'";
  for (const std::string& word : words) script += " " + ffglhost::preview::ShellWord(word);
  // A word of only plain characters is left unquoted.
  EXPECT_EQ(ffglhost::preview::ShellWord("plain_Word-1.5"), "plain_Word-1.5");

  const std::string out = (std::filesystem::temp_directory_path() / "ffglhost-setline-test.txt").string();
  ffglhost::ProcessOptions options;
  options.stdoutFile = out;
  // A real shell reads the script back, so the test checks the quoting itself rather than one
  // expected spelling of it.
  ASSERT_EQ(ffglhost::RunProcess("/bin/sh", {"-c", script}, options), 0);
  std::ifstream file(out);
  std::vector<std::string> back;
  for (std::string line; std::getline(file, line);) back.push_back(line);
  std::filesystem::remove(out);
  EXPECT_EQ(back, words);
}

// Only the words with spaces get single quotes; the plug-in path, size and Hue pass as they are.
TEST(SetLineTest, TheRenderCommandNamesPluginInputAndSize) {
  EXPECT_EQ(ffglhost::preview::RenderCommandLine("build/KivLumivane.so", "my clip.mp4", 640, 360,
                                                 {"Hue=0.3", "Scope=Full Frame"}),
            "ffglhost render build/KivLumivane.so --input 'my clip.mp4' --size 640x360 --set Hue=0.3 --set "
            "'Scope=Full Frame'");
}

}  // namespace
