// Everything a plug-in tells about itself before any instance exists: its
// info records, capabilities and the full parameter table.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ffglhost {

class PluginLibrary;

struct OptionInfo {
  std::string name;
  float value = 0.0f;
};

struct ParameterInfo {
  uint32_t index = 0;
  std::string name;         // code 5: at most 16 characters
  std::string displayName;  // code 51, or the name when the plug-in has none
  uint32_t type = 0;        // FFGL parameter type (code 15)
  std::optional<float> defaultValue;  // code 6; none for text-like types
  std::optional<float> minimum, maximum;  // code 41; none for text and file parameters
  std::optional<std::string> defaultText; // code 6 of a text or file parameter, when it gives one
  std::optional<uint32_t> elements;       // code 31 of an option or buffer parameter
  std::vector<OptionInfo> options;        // codes 31, 35, 36, option parameters only

  bool isOption() const;
  // Text and file parameters take a text, not a number.
  bool takesText() const;
};

struct PluginDescription {
  std::string path;
  std::string id;    // 4 characters
  std::string name;  // at most 16 characters
  uint32_t type = 0;
  uint32_t apiMajor = 0, apiMinor = 0;
  std::optional<uint32_t> versionMajor, versionMinor;  // code 13
  std::string description, about;
  uint32_t minimumInputs = 0, maximumInputs = 0;
  bool supportsSetTime = false;
  bool topLeftTextures = false;
  std::vector<ParameterInfo> parameters;
};

// Reads the info (0), extended info (13), capabilities (10) and the parameter
// table. Throws HostError when the plug-in gives no info record.
PluginDescription ReadPluginDescription(PluginLibrary& library);

// How many input textures a host sends the plug-in each frame: none to a
// source, two to a mixer, one to an effect (within its minimum and maximum).
uint32_t InputsToSend(const PluginDescription& info);

// "standard", "option", "text", ... for a parameter type code.
std::string ParameterTypeName(uint32_t type);
// "effect", "source", "mixer".
std::string PluginTypeName(uint32_t type);

}  // namespace ffglhost
