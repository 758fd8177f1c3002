/*
 * Runs the built ffglhost tool as a child process, sends its standard output and error to two
 * files in a fresh temporary folder, and reads both back after the tool exits. It also splits text
 * into its non-empty lines.
 */
#include "ToolRun.h"

#include <fstream>
#include <sstream>

#include "Fixtures.h"
#include "system/Process.h"
#include "TempFolder.h"

namespace kivtest {

namespace {

// If the file cannot be opened, nothing is inserted and the result is an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment) {
  // The folder and both files are removed when RunTool returns, which is after both have been
  // read.
  const TempFolder folder;
  ffglhost::ProcessOptions options;
  options.stdoutFile = folder.File("out.txt");
  options.stderrFile = folder.File("err.txt");
  options.environment = environment;
  ToolResult result;
  result.exitCode = ffglhost::RunProcess(FfglhostTool(), arguments, options);
  result.out = ReadAll(options.stdoutFile);
  result.err = ReadAll(options.stderrFile);
  return result;
}

// A line that is only a carriage return is not empty and is kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  std::string line;
  while (std::getline(stream, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace kivtest
