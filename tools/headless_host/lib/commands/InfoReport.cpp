/*
 * Turns a PluginDescription into two reports: an aligned text table for people and a JSON object
 * for scripts. Both read the same fields and share the helpers here. Version gives "major.minor"
 * or nothing, Number prints floats briefly with %g, and JsonNumber picks the fewest significant
 * digits that read back exactly. Each parameter's hint comes from ParameterHint. The text form
 * adds a titled hint section only when at least one parameter has a hint.
 */
#include "commands/InfoReport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "host/FFGLABI.h"
#include "host/ParameterGuide.h"
#include "system/TextParsing.h"

namespace ffglhost {

namespace {

// Empty when the plug-in gave no major version; a missing minor counts as 0, so major 2 alone
// prints "2.0".
std::string Version(const PluginDescription& info) {
  if (!info.versionMajor) return "";
  return std::to_string(*info.versionMajor) + "." + std::to_string(info.versionMinor.value_or(0));
}

// %g keeps six significant digits and drops trailing zeros: 0.5 prints "0.5" and 1234567 prints
// "1.23457e+06". This is good enough for the text table; JSON goes through JsonNumber.
std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// JSON null stands for a value the plug-in did not give.
std::string OptionalJson(const std::optional<float>& value) { return value ? JsonNumber(*value) : "null"; }

// Each option as "name"=value, separated by commas, e.g. "Off"=0, "On"=1.
std::string OptionsText(const ParameterInfo& parameter) {
  std::string text;
  for (const OptionInfo& option : parameter.options) {
    if (!text.empty()) text += ", ";
    text += "\"" + option.name + "\"=" + Number(option.value);
  }
  return text;
}

}  // namespace

// Tries 6, 7, 8 and then 9 significant digits and stops at the first text that strtof reads back
// as the same float. Nine digits always suffice for a finite float. Example: 0.1f stops at 6
// digits as "0.1". For 1234567.0f, 6 digits give "1.23457e+06", which reads back as 1234570, so it
// goes on to "1234567" at 7 digits.
std::string JsonNumber(float value) {
  if (!std::isfinite(value)) return "null";  // JSON has no NaN or infinity
  char text[32];
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

std::string FormatInfoText(const PluginDescription& info) {
  std::ostringstream out;
  out << info.name << " (" << info.id << "), FFGL " << info.apiMajor << "." << info.apiMinor << " "
      << PluginTypeName(info.type);
  if (!Version(info).empty()) out << ", version " << Version(info);
  out << "\n";
  out << "file: " << info.path << "\n";
  if (!info.description.empty()) out << "description: " << info.description << "\n";
  if (!info.about.empty()) out << "about: " << info.about << "\n";
  out << "inputs: " << info.minimumInputs << " to " << info.maximumInputs
      << "; set time: " << (info.supportsSetTime ? "yes" : "no")
      << "; texture orientation: " << (info.topLeftTextures ? "top-left" : "bottom-left") << "\n";
  out << info.parameters.size() << " parameters:\n";
  // The header and every row are formatted into this one buffer; snprintf cuts a row that is
  // longer than 255 characters.
  char line[256];
  std::snprintf(line, sizeof line, "%5s  %-16s  %-20s  %-9s  %-9s  %s\n", "index", "name", "display name", "type",
                "default", "range / options");
  out << line;
  for (const ParameterInfo& p : info.parameters) {
    std::string range;
    // Picks the range column. An option parameter lists its options. A buffer parameter with an
    // element count gives the count and, when both bounds exist, the range of each element. Any
    // other parameter gives min .. max when both exist; otherwise the column stays empty.
    if (p.isOption() && !p.options.empty())
      range = std::to_string(p.options.size()) + " options: " + OptionsText(p);
    else if (p.type == ffgl::kParamBuffer && p.elements)
      range = std::to_string(*p.elements) + " elements" +
              (p.minimum && p.maximum ? ", each " + Number(*p.minimum) + " .. " + Number(*p.maximum) : "");
    else if (p.minimum && p.maximum)
      range = Number(*p.minimum) + " .. " + Number(*p.maximum);
    // A numeric default comes first, then a quoted text default, else "-".
    const std::string defaultText =
        p.defaultValue ? Number(*p.defaultValue) : p.defaultText ? "\"" + *p.defaultText + "\"" : "-";
    // %-16s pads but does not cut, so a longer name pushes the rest of its row to the right.
    std::snprintf(line, sizeof line, "%5u  %-16s  %-20s  %-9s  %-9s  ", p.index, p.name.c_str(),
                  p.displayName.c_str(), ParameterTypeName(p.type).c_str(), defaultText.c_str());
    out << line << range << "\n";
  }
  // The heading goes out once, just before the first non-empty hint; with no hints the whole
  // section is left out.
  bool titled = false;
  for (const ParameterInfo& p : info.parameters) {
    const std::string hint = ParameterHint(info, p);
    if (hint.empty()) continue;
    if (!titled) out << "\nWhat the parameters do and depend on:\n";
    titled = true;
    std::snprintf(line, sizeof line, "  %-14s  ", p.displayName.c_str());
    out << line << hint << "\n";
  }
  return out.str();
}

// Written by hand: strings go through JsonString and numbers through JsonNumber, so a NaN default
// comes out as null.
std::string FormatInfoJson(const PluginDescription& info) {
  std::ostringstream out;
  out << "{\n  \"plugin\": {\n";
  out << "    \"path\": " << JsonString(info.path) << ",\n";
  out << "    \"id\": " << JsonString(info.id) << ",\n";
  out << "    \"name\": " << JsonString(info.name) << ",\n";
  out << "    \"type\": " << JsonString(PluginTypeName(info.type)) << ",\n";
  out << "    \"apiVersion\": " << JsonString(std::to_string(info.apiMajor) + "." + std::to_string(info.apiMinor))
      << ",\n";
  out << "    \"version\": " << (Version(info).empty() ? "null" : JsonString(Version(info))) << ",\n";
  out << "    \"description\": " << JsonString(info.description) << ",\n";
  out << "    \"about\": " << JsonString(info.about) << ",\n";
  out << "    \"minInputs\": " << info.minimumInputs << ",\n";
  out << "    \"maxInputs\": " << info.maximumInputs << ",\n";
  out << "    \"supportsSetTime\": " << (info.supportsSetTime ? "true" : "false") << ",\n";
  out << "    \"topLeftTextures\": " << (info.topLeftTextures ? "true" : "false") << "\n";
  out << "  },\n  \"parameters\": [";
  for (size_t i = 0; i < info.parameters.size(); ++i) {
    const ParameterInfo& p = info.parameters[i];
    // The first entry gets no separator and every later one ",\n", so the array has no trailing
    // comma.
    out << (i ? ",\n" : "\n") << "    {\"index\": " << p.index << ", \"name\": " << JsonString(p.name)
        << ", \"displayName\": " << JsonString(p.displayName) << ", \"type\": " << JsonString(ParameterTypeName(p.type))
        << ", \"typeCode\": " << p.type << ", \"default\": " << OptionalJson(p.defaultValue)
        << ", \"min\": " << OptionalJson(p.minimum) << ", \"max\": " << OptionalJson(p.maximum);
    if (p.defaultText) out << ", \"defaultText\": " << JsonString(*p.defaultText);
    // An element count appears only for buffer parameters, as in the text table.
    if (p.elements && p.type == ffgl::kParamBuffer) out << ", \"elements\": " << *p.elements;
    const std::string hint = ParameterHint(info, p);
    if (!hint.empty()) out << ", \"hint\": " << JsonString(hint);
    if (p.isOption()) {
      out << ", \"options\": [";
      for (size_t o = 0; o < p.options.size(); ++o)
        out << (o ? ", " : "") << "{\"name\": " << JsonString(p.options[o].name)
            << ", \"value\": " << JsonNumber(p.options[o].value) << "}";
      out << "]";
    }
    out << "}";
  }
  // With no parameters the array closes on the same line as "[]"; otherwise the bracket goes on
  // its own indented line.
  out << (info.parameters.empty() ? "]\n}\n" : "\n  ]\n}\n");
  return out.str();
}

}  // namespace ffglhost
