/*
 * Builds the render command for the current look: ChangedAssignments turns values away from their
 * defaults into Name=value strings, ShellWord quotes each word, and RenderCommandLine joins them.
 */
#include "SetLine.h"

#include "host/ParameterAssignment.h"

namespace ffglhost::preview {

std::vector<std::string> ChangedAssignments(const PluginDescription& info, const std::vector<CurrentValue>& values) {
  std::vector<std::string> assignments;
  // Stops at the shorter of the two tables.
  for (size_t i = 0; i < info.parameters.size() && i < values.size(); ++i) {
    const ParameterInfo& parameter = info.parameters[i];
    // Text parameters are listed whenever they are not empty; no default is compared.
    if (parameter.takesText()) {
      if (!values[i].text.empty()) assignments.push_back(FormatAssignment(parameter, 0.0f, values[i].text));
      continue;
    }
    // A number with no default is always listed; one with a default is listed only when it differs
    // exactly.
    if (parameter.defaultValue && *parameter.defaultValue == values[i].number) continue;
    assignments.push_back(FormatAssignment(parameter, values[i].number));
  }
  return assignments;
}

std::string ShellWord(const std::string& word) {
  // An empty word is never plain, so it comes out as two single quotes.
  const bool plain = !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                             "0123456789_-+=.,/:%@") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  // Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string RenderCommandLine(const std::string& plugin, const std::string& input, int width, int height,
                              const std::vector<std::string>& assignments) {
  std::string line = "ffglhost render " + ShellWord(plugin) + " --input " + ShellWord(input) + " --size " +
                     std::to_string(width) + "x" + std::to_string(height);
  for (const std::string& assignment : assignments) line += " --set " + ShellWord(assignment);
  return line;
}

}  // namespace ffglhost::preview
