// The plug-in's info and parameter table as text for people and as JSON for
// scripts (`ffglhost info PLUGIN [--json]`).
#pragma once
#include <string>

#include "host/PluginDescription.h"
#include "system/TextParsing.h"

namespace ffglhost {

std::string FormatInfoText(const PluginDescription& info);

// One object: "plugin" with the info records and capabilities, "parameters"
// with index, name, displayName, type, typeCode, default, min, max and, for
// option parameters, "options" as {name, value} pairs. Missing values are null.
std::string FormatInfoJson(const PluginDescription& info);

// A JSON number: the shortest text that reads back as the same float.
std::string JsonNumber(float value);

}  // namespace ffglhost
