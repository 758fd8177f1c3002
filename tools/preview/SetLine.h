// The command that renders offline what the preview shows live: the plug-in,
// the input and size, and a --set for every parameter away from its default.
#pragma once
#include <string>
#include <vector>

#include "host/PluginDescription.h"

namespace ffglhost::preview {

struct CurrentValue {
  float number = 0.0f;
  std::string text;  // text and file parameters
};

// One --set argument ("Name=value") per parameter whose value is not its
// default, in table order. `values` has one entry per parameter.
std::vector<std::string> ChangedAssignments(const PluginDescription& info, const std::vector<CurrentValue>& values);

// A word as a POSIX shell reads it back: as it is when it is plain, else in
// single quotes.
std::string ShellWord(const std::string& word);

// "ffglhost render PLUGIN --input INPUT --size WxH --set ... ", shell-quoted.
std::string RenderCommandLine(const std::string& plugin, const std::string& input, int width, int height,
                              const std::vector<std::string>& assignments);

}  // namespace ffglhost::preview
