/*
 * Turns command-line "Name=value" text into a ParameterValue for a plug-in's parameters, and back
 * again. FindParameter resolves the name. ResolveAssignment reads the value as text, an option
 * name or a number. FormatAssignment writes a value in a form ResolveAssignment reads back.
 * RangeNote returns a warning string, not an exception, for a value outside its options or range.
 * Lookup and parse errors throw UsageError naming the option and listing valid choices.
 */
#include "host/ParameterAssignment.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "system/HostError.h"
#include "system/TextParsing.h"

namespace ffglhost {

namespace {

// Lower case, with "_" read as " ": "render_scale" matches "Render Scale".
std::string Loose(const std::string& text) {
  // Each character passes through unsigned char before tolower, which is undefined for other
  // negative values.
  std::string out;
  for (char c : text) out += c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string ParameterList(const std::vector<ParameterInfo>& parameters) {
  std::string list;
  for (const ParameterInfo& p : parameters) {
    if (!list.empty()) list += ", ";
    list += p.name;
  }
  return list.empty() ? "(none)" : list;
}

std::string OptionList(const ParameterInfo& parameter) {
  std::string list;
  for (size_t i = 0; i < parameter.options.size(); ++i) {
    if (i) list += ", ";
    list += Quoted(parameter.options[i].name);
  }
  return list;
}

std::string Number(double value) {
  char text[32];
  // %g gives six significant digits: 0.5 prints "0.5" and 1234567 prints "1.23457e+06".
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

const OptionInfo* FindOption(const ParameterInfo& parameter, const std::string& text) {
  // An exact name wins even when another option also matches loosely.
  for (const OptionInfo& option : parameter.options)
    if (option.name == text) return &option;
  const OptionInfo* loose = nullptr;
  for (const OptionInfo& option : parameter.options)
    if (Loose(option.name) == Loose(text)) {
      if (loose) return nullptr;  // ambiguous: only an exact match will do
      loose = &option;
    }
  return loose;
}

}  // namespace

const ParameterInfo& FindParameter(const std::vector<ParameterInfo>& parameters, const std::string& key,
                                   const std::string& option) {
  // Lookup runs in this order: exact name, exact display name, index, then loose name. So a
  // parameter named "2" is found by name before index 2 is tried.
  for (const ParameterInfo& p : parameters)
    if (p.name == key) return p;
  for (const ParameterInfo& p : parameters)
    if (p.displayName == key) return p;
  long index = 0;
  if (ParseInteger(key, 0, 1L << 30, index)) {
    // An integer key never reaches the loose search. Past the end it throws; e.g. key 5 with three
    // parameters reports indices 0 to 2.
    if (static_cast<size_t>(index) < parameters.size()) return parameters[index];
    throw UsageError(option + ": no parameter with index " + key + "; this plug-in has indices 0 to " +
                     std::to_string(static_cast<long>(parameters.size()) - 1) + " (see 'ffglhost info PLUGIN')");
  }
  const ParameterInfo* loose = nullptr;
  std::string candidates;
  for (const ParameterInfo& p : parameters)
    if (Loose(p.name) == Loose(key) || Loose(p.displayName) == Loose(key)) {
      candidates += (candidates.empty() ? "" : ", ") + p.name;
      // A second loose match clears loose and stops the loop, so candidates names only the first
      // two matches.
      loose = loose ? nullptr : &p;
      if (!loose) break;
    }
  if (loose) return *loose;
  if (!candidates.empty())
    throw UsageError(option + ": " + Quoted(key) + " matches more than one parameter (" + candidates +
                     "); give the exact name");
  throw UsageError(option + ": no parameter named " + Quoted(key) + "; valid names: " + ParameterList(parameters) +
                   " (display names and indices work too; see 'ffglhost info PLUGIN')");
}

ParameterValue ResolveAssignment(const std::vector<ParameterInfo>& parameters, const std::string& assignment,
                                 const std::string& option) {
  const size_t equals = assignment.find('=');
  if (equals == std::string::npos || equals == 0)
    throw UsageError(option + " " + Quoted(assignment) + ": expected Name=value, e.g. " + option + " Hue=0.5");
  // Only the first "=" splits, so "Title=a=b" gives key "Title" and value "a=b". The key is
  // trimmed, while text parameters keep the value as written.
  const std::string key = Trim(assignment.substr(0, equals));
  const std::string text = assignment.substr(equals + 1);
  const ParameterInfo& parameter = FindParameter(parameters, key, option);

  ParameterValue value;
  value.index = parameter.index;
  value.parameterName = parameter.name;
  if (parameter.takesText()) {
    value.isText = true;
    value.text = text;
    return value;
  }
  if (parameter.isOption()) {
    // Option names are tried before numbers, so an option named "2" wins over the number 2.
    if (const OptionInfo* chosen = FindOption(parameter, Trim(text))) {
      value.number = chosen->value;
      return value;
    }
  }
  double number = 0.0;
  if (!ParseNumber(text, number)) {
    if (parameter.isOption())
      throw UsageError(option + " " + parameter.name + ": " + Quoted(text) + " is not an option of " + parameter.name +
                       "; options: " + OptionList(parameter) + " (or a number)");
    // The example suggests the parameter's default, or 0.5 when it has none.
    throw UsageError(option + " " + parameter.name + ": " + Quoted(text) + " is not a number; give a number, e.g. " +
                     parameter.name + "=" + Number(parameter.defaultValue.value_or(0.5f)));
  }
  value.number = static_cast<float>(number);
  return value;
}

std::string FormatAssignment(const ParameterInfo& parameter, float value, const std::string& text) {
  if (parameter.takesText()) return parameter.name + "=" + text;
  // An option name is written only if its trimmed name finds that same option again. An ambiguous
  // name, or one with surrounding spaces, falls through to a number.
  for (const OptionInfo& option : parameter.options)
    if (option.value == value && FindOption(parameter, Trim(option.name)) == &option)
      return parameter.name + "=" + option.name;
  char number[32] = "0";
  // Uses the fewest significant digits, from 1 to 9, that read back as the same float: 0.1f prints
  // "0.1", while 1/3.0f needs 8 and prints "0.33333334".
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(number, sizeof number, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(number, nullptr) == value) break;
  }
  return parameter.name + "=" + number;
}

std::string RangeNote(const ParameterInfo& parameter, const ParameterValue& value) {
  if (value.isText) return "";
  if (parameter.isOption() && !parameter.options.empty()) {
    // Options are compared with exact float equality.
    for (const OptionInfo& option : parameter.options)
      if (option.value == value.number) return "";
    return parameter.name + "=" + Number(value.number) + " is not the value of any of its options (" +
           OptionList(parameter) + ")";
  }
  // The range is checked only when both bounds are known.
  if (parameter.minimum && parameter.maximum && (value.number < *parameter.minimum || value.number > *parameter.maximum))
    return parameter.name + "=" + Number(value.number) + " lies outside its range " + Number(*parameter.minimum) +
           " .. " + Number(*parameter.maximum);
  return "";
}

}  // namespace ffglhost
