/*
 * Parses one subcommand's argument list in a single left-to-right pass in the constructor, then
 * answers queries from the stored strings. The constructor rewrites each short form to its long
 * option. Anything that is not "--" plus at least one character goes to the positionals. Each
 * option's values are filed under its name in the order given, and flags get an empty string.
 * Value, Values and Has read that map. Size, Number and Integer parse the last value; they leave
 * the output untouched when the option is absent and throw UsageError when it is malformed.
 */
#include "Arguments.h"

#include <cstdio>

#include "system/HostError.h"
#include "system/TextParsing.h"

namespace ffglhost::cli {

namespace {

// Short forms users type out of habit, for commands that have the long option.
struct ShortOption {
  const char* shortForm;
  const char* name;
};
// Only "-o" is mapped, to --out. A command whose specs lack "out" therefore rejects "-o" as the
// unknown option --out.
constexpr ShortOption kShortOptions[] = {{"-o", "out"}};

// Whether an argument is read as an option: "--name" (with or without a
// value) or a short form. A value that looks like one is given as --name=VALUE.
bool LooksLikeOption(const std::string& argument) {
  // The length of at least 3 keeps a bare "--" or "-" from counting as an option, so either can
  // still be taken as a value.
  if (argument.size() >= 3 && argument.compare(0, 2, "--") == 0) return true;
  for (const ShortOption& shortOption : kShortOptions)
    if (argument == shortOption.shortForm) return true;
  return false;
}

}  // namespace

Arguments::Arguments(const std::string& command, const std::vector<std::string>& arguments,
                     const std::vector<OptionSpec>& specs)
    : command_(command) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    for (const ShortOption& shortOption : kShortOptions)
      if (argument == shortOption.shortForm) argument = std::string("--") + shortOption.name;
    // Single-dash words other than the short forms, "-" and "--" all become positionals, kept in
    // order.
    if (argument.size() < 3 || argument.compare(0, 2, "--") != 0) {
      positional_.push_back(argument);
      continue;
    }
    const size_t equals = argument.find('=');
    // For "--size=640x360" equals is 6, so the name is the 4 characters from index 2, "size".
    // Without '=' the name runs to the end.
    const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const OptionSpec* option = nullptr;
    for (const OptionSpec& candidate : specs)
      if (candidate.name == name) option = &candidate;
    if (!option)
      throw UsageError("unknown option --" + name + " for '" + command_ + "'; see 'ffglhost help " + command_ + "'");
    if (!option->takesValue) {
      if (equals != std::string::npos) throw UsageError("--" + name + " takes no value");
      // A flag records an empty value so that Has sees it.
      values_[name].push_back("");
    } else if (equals != std::string::npos) {
      // Everything after the first '=' is the value: "--set=a=b" stores "a=b" and "--out=" stores
      // an empty string.
      values_[name].push_back(argument.substr(equals + 1));
    } else {
      // "--audio --out x" is an --audio with its value forgotten, not a file named "--out".
      if (i + 1 >= arguments.size() || LooksLikeOption(arguments[i + 1]))
        throw UsageError("--" + name + " needs a value; see 'ffglhost help " + command_ + "'");
      // The pre-increment consumes the value so the next iteration does not read it again as an
      // argument.
      values_[name].push_back(arguments[++i]);
    }
  }
}

std::optional<std::string> Arguments::Value(const std::string& name) const {
  const auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  // Repeats override earlier ones: "--size 1x1 --size 2x2" yields "2x2".
  return found->second.back();
}

std::vector<std::string> Arguments::Values(const std::string& name) const {
  const auto found = values_.find(name);
  return found == values_.end() ? std::vector<std::string>{} : found->second;
}

// When the option was not given, width and height keep the caller's defaults.
void Arguments::Size(const std::string& name, int& width, int& height) const {
  if (const auto text = Value(name))
    if (!ParseSize(*text, width, height))
      throw UsageError("--" + name + " \"" + *text + "\" is not a size; give WIDTHxHEIGHT from 1x1 to " +
                       std::to_string(kMaxSide) + "x" + std::to_string(kMaxSide) + ", e.g. --" + name + " 640x360");
}

void Arguments::Number(const std::string& name, double minimum, double maximum, double& value) const {
  if (const auto text = Value(name)) {
    double parsed = 0;
    // The lower bound is exclusive, so a minimum of 0.0 rejects 0. A caller that must allow 0
    // passes a slightly negative minimum.
    if (!ParseNumber(*text, parsed) || parsed <= minimum || parsed > maximum) {
      char range[64];
      // %g drops trailing zeros, so the bounds 0.0 and 1000.0 read "above 0 and at most 1000".
      std::snprintf(range, sizeof range, "above %g and at most %g", minimum, maximum);
      throw UsageError("--" + name + " \"" + *text + "\" is not a number " + range);
    }
    value = parsed;
  }
}

void Arguments::Integer(const std::string& name, long minimum, long maximum, int& value) const {
  if (const auto text = Value(name)) {
    long parsed = 0;
    if (!ParseInteger(*text, minimum, maximum, parsed))
      throw UsageError("--" + name + " \"" + *text + "\" is not a whole number from " + std::to_string(minimum) +
                       " to " + std::to_string(maximum));
    // The narrowing cast relies on the caller's bounds fitting in int.
    value = static_cast<int>(parsed);
  }
}

}  // namespace ffglhost::cli
