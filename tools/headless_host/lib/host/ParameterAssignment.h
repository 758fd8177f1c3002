// `--set Name=value`: finds the parameter by name, display name or index and
// turns the value into what the set-parameter call carries. Every mistake is a
// UsageError that names the problem and lists what would have been valid.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/PluginDescription.h"

namespace ffglhost {

struct ParameterValue {
  uint32_t index = 0;
  std::string parameterName;
  float number = 0.0f;  // for every parameter that does not take text
  std::string text;     // for text and file parameters
  bool isText = false;
};

// Which parameter `key` means: the exact name first, then the exact display
// name, then an index, then a case-insensitive match that treats "_" and " "
// alike when it is unique. Throws UsageError otherwise, naming `option`.
const ParameterInfo& FindParameter(const std::vector<ParameterInfo>& parameters, const std::string& key,
                                   const std::string& option = "--set");

// "Name=value". Option parameters also take an option's text (exact first,
// then case-insensitive when unique); that option's value is sent.
// Mistakes are reported as mistakes in `option` (--set, --vary, --baseline).
ParameterValue ResolveAssignment(const std::vector<ParameterInfo>& parameters, const std::string& assignment,
                                 const std::string& option = "--set");

// The "Name=value" that ResolveAssignment reads back as exactly `value`: an
// option by its text when an option has that value, a number in the shortest
// form that gives back the same float, a text parameter's text as it is.
std::string FormatAssignment(const ParameterInfo& parameter, float value, const std::string& text = "");

// A note when a number lies outside the parameter's range or option count, or
// an empty string. The value is still sent: the plug-in decides what to do.
std::string RangeNote(const ParameterInfo& parameter, const ParameterValue& value);

}  // namespace ffglhost
