// Runs the built ffglhost tool as a user would and collects what it says.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace kivtest {

struct ToolResult {
  int exitCode = -1;
  std::string out, err;
};

// Runs $KIV_FFGLHOST with `arguments`; `environment` adds or replaces variables
// (e.g. a PATH without ffmpeg).
ToolResult RunTool(const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment = {});

// The lines of a text that are not empty.
std::vector<std::string> Lines(const std::string& text);

}  // namespace kivtest
