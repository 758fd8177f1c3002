/*
 * Builds a PluginDescription by asking the plug-in's plugMain through PluginLibrary, before any
 * instance exists. ReadPluginDescription copies the info and extended info records and reads four
 * capabilities. It then calls ReadParameter for each parameter index, which gathers name, display
 * name, type, default, range and option list, one call each. A failed answer leaves its field
 * empty or unset instead of throwing, and counts and text lengths are capped at fixed limits. Only
 * a missing info record throws.
 */
#include "host/PluginDescription.h"

#include <algorithm>
#include <cstring>

#include "system/HostError.h"
#include "host/PluginLibrary.h"

namespace ffglhost {

namespace {

// More than any real plug-in has; guards against a garbage count.
constexpr uint32_t kMaxParameters = 1024;
constexpr uint32_t kMaxOptions = 4096;
// The longest text read through a bare pointer the plug-in hands back.
constexpr size_t kMaxPointedText = 1024;

// Stops at the first NUL within `size` bytes, or at `size` when there is none, so a field filled
// to its end without a terminator still gives a string of exactly `size` characters.
std::string FixedText(const char* field, size_t size) {
  if (!field) return "";
  const char* end = std::find(field, field + size, '\0');
  return std::string(field, end);
}

std::string PointedText(FFMixed result) {
  // A failed call or a null pointer both give "", so callers cannot tell a missing text from an
  // empty one.
  if (Failed(result) || !result.PointerValue) return "";
  return FixedText(static_cast<const char*>(result.PointerValue), kMaxPointedText);
}

std::optional<float> Float(FFMixed result) {
  if (Failed(result)) return std::nullopt;
  // The answer's 32 bits are the float's bit pattern, not an integer to convert.
  return FloatFromBits(result.UIntValue);
}

std::string DisplayName(PluginLibrary& library, uint32_t index) {
  // The buffer is zero-filled and the plug-in may write 256 bytes, so the last byte stays NUL even
  // when it writes all it may.
  char buffer[257] = {};
  GetStringStructTagged request{};
  request.parameterNumber = index;
  request.stringBuffer.address = buffer;
  request.stringBuffer.maxToWrite = sizeof buffer - 1;  // no NUL is added
  if (Failed(library.CallWithPointer(ffgl::kGetParameterDisplayName, &request))) return "";
  return FixedText(buffer, sizeof buffer - 1);
}

std::vector<OptionInfo> Options(PluginLibrary& library, uint32_t index) {
  std::vector<OptionInfo> options;
  const FFMixed count = library.CallWithValue(ffgl::kGetNumElements, index);
  if (Failed(count)) return options;
  // The count is capped at kMaxOptions. A failed count gives an empty list.
  for (uint32_t element = 0; element < std::min(count.UIntValue, kMaxOptions); ++element) {
    GetElementStruct request{index, element};
    OptionInfo option;
    option.name = PointedText(library.CallWithPointer(ffgl::kGetElementName, &request));
    // When the value call fails, the option's index stands in: element 2 gets 2.0, matching the
    // rule that an option's value is its index.
    option.value = Float(library.CallWithPointer(ffgl::kGetElementValue, &request)).value_or(float(element));
    options.push_back(option);
  }
  return options;
}

ParameterInfo ReadParameter(PluginLibrary& library, uint32_t index) {
  ParameterInfo parameter;
  parameter.index = index;
  const FFMixed name = library.CallWithValue(ffgl::kGetParameterName, index);
  // Read to at most 16 characters, the length the name field allows.
  if (!Failed(name) && name.PointerValue) parameter.name = FixedText(static_cast<const char*>(name.PointerValue), 16);
  parameter.displayName = DisplayName(library, index);
  // A plug-in without display names shows its parameter names instead, so lookups by display name
  // still find something.
  if (parameter.displayName.empty()) parameter.displayName = parameter.name;
  parameter.type = library.CallWithValue(ffgl::kGetParameterType, index).UIntValue;
  // Buffer parameters get no numeric default, like text and file parameters.
  if (!parameter.takesText() && parameter.type != ffgl::kParamBuffer)
    parameter.defaultValue = Float(library.CallWithValue(ffgl::kGetParameterDefault, index));
  if (parameter.takesText()) {
    // Plug-ins on the common SDK classes answer a text's default with a pointer to it.
    const FFMixed text = library.CallWithValue(ffgl::kGetParameterDefault, index);
    if (!Failed(text) && text.PointerValue)
      parameter.defaultText = FixedText(static_cast<const char*>(text.PointerValue), kMaxPointedText);
  }
  // A text has no range, whatever code 41 answers.
  GetRangeStruct range{};
  range.parameterNumber = index;
  // A failed range call leaves minimum and maximum unset, so callers can tell "no range" from a
  // real 0..1.
  if (!parameter.takesText() && !Failed(library.CallWithPointer(ffgl::kGetRange, &range))) {
    parameter.minimum = range.range.min;
    parameter.maximum = range.range.max;
  }
  // Buffers record their element count too, but option names and values are read only for option
  // parameters.
  if (parameter.isOption() || parameter.type == ffgl::kParamBuffer) {
    const FFMixed count = library.CallWithValue(ffgl::kGetNumElements, index);
    if (!Failed(count)) parameter.elements = count.UIntValue;
  }
  if (parameter.isOption()) parameter.options = Options(library, index);
  return parameter;
}

uint32_t Capability(PluginLibrary& library, uint32_t capability) {
  const FFMixed answer = library.CallWithValue(ffgl::kGetPluginCaps, capability);
  // A failure reads as 0, so a failed capability call counts as no inputs or as unsupported.
  return Failed(answer) ? 0 : answer.UIntValue;
}

}  // namespace

bool ParameterInfo::isOption() const { return type == ffgl::kParamOption; }

bool ParameterInfo::takesText() const { return type == ffgl::kParamText || type == ffgl::kParamFile; }

PluginDescription ReadPluginDescription(PluginLibrary& library) {
  PluginDescription info;
  info.path = library.path();
  const FFMixed record = library.Call(ffgl::kGetInfo, MixedValue(0));
  // Without an info record there is no type to drive the plug-in by, so this is the one failure
  // that throws.
  if (Failed(record) || !record.PointerValue)
    throw HostError(library.path() + " gives no plug-in info (code 0 failed); it is not a working FFGL plug-in");
  PluginInfoStruct plugin;
  // Copied into a local record, so every field below is read from the host's copy; the texts are
  // copied out by FixedText too.
  std::memcpy(&plugin, record.PointerValue, sizeof plugin);
  info.id = FixedText(plugin.PluginUniqueID, sizeof plugin.PluginUniqueID);
  info.name = FixedText(plugin.PluginName, sizeof plugin.PluginName);
  info.type = plugin.PluginType;
  info.apiMajor = plugin.APIMajorVersion;
  info.apiMinor = plugin.APIMinorVersion;

  // Extended info is optional: on failure the versions stay unset and the description and about
  // texts stay empty.
  const FFMixed extended = library.Call(ffgl::kGetExtendedInfo, MixedValue(0));
  if (!Failed(extended) && extended.PointerValue) {
    PluginExtendedInfoStruct more;
    std::memcpy(&more, extended.PointerValue, sizeof more);
    info.versionMajor = more.PluginMajorVersion;
    info.versionMinor = more.PluginMinorVersion;
    if (more.Description) info.description = FixedText(more.Description, kMaxPointedText);
    if (more.About) info.about = FixedText(more.About, kMaxPointedText);
  }

  info.minimumInputs = Capability(library, ffgl::kCapMinInputs);
  info.maximumInputs = Capability(library, ffgl::kCapMaxInputs);
  // Only an answer of exactly 1 counts as support; any other answer, failure included, means no.
  info.supportsSetTime = Capability(library, ffgl::kCapSetTime) == 1;
  info.topLeftTextures = Capability(library, ffgl::kCapTopLeftTextureOrientation) == 1;

  const FFMixed count = library.Call(ffgl::kGetNumParameters, MixedValue(0));
  // A failed count gives a plug-in with no parameters rather than an error.
  if (!Failed(count))
    for (uint32_t index = 0; index < std::min(count.UIntValue, kMaxParameters); ++index)
      info.parameters.push_back(ReadParameter(library, index));
  return info;
}

std::string ParameterTypeName(uint32_t type) {
  switch (type) {
    case ffgl::kParamBoolean: return "boolean";
    case ffgl::kParamEvent: return "event";
    case ffgl::kParamRed: return "red";
    case ffgl::kParamGreen: return "green";
    case ffgl::kParamBlue: return "blue";
    case ffgl::kParamXPos: return "x position";
    case ffgl::kParamYPos: return "y position";
    case ffgl::kParamStandard: return "standard";
    case ffgl::kParamOption: return "option";
    case ffgl::kParamBuffer: return "buffer";
    case ffgl::kParamInteger: return "integer";
    case ffgl::kParamFile: return "file";
    case ffgl::kParamText: return "text";
    case ffgl::kParamHue: return "hue";
    case ffgl::kParamSaturation: return "saturation";
    case ffgl::kParamBrightness: return "brightness";
    case ffgl::kParamAlpha: return "alpha";
    // An unknown code still prints as "type N", so a listing never shows a blank.
    default: return "type " + std::to_string(type);
  }
}

std::string PluginTypeName(uint32_t type) {
  switch (type) {
    case ffgl::kTypeEffect: return "effect";
    case ffgl::kTypeSource: return "source";
    case ffgl::kTypeMixer: return "mixer";
    default: return "type " + std::to_string(type);
  }
}

uint32_t InputsToSend(const PluginDescription& info) {
  if (info.type == ffgl::kTypeSource) return 0;
  const uint32_t wanted = info.type == ffgl::kTypeMixer ? 2 : 1;
  uint32_t count = std::max(wanted, info.minimumInputs);
  // The maximum applies only when it is positive and not below the minimum. A mixer with minimum 0
  // and maximum 1 gets min(2, 1) = 1; with maximum 0 it gets 2. An effect with minimum 3 and
  // maximum 2 ignores the maximum and gets 3.
  if (info.maximumInputs >= info.minimumInputs && info.maximumInputs > 0) count = std::min(count, info.maximumInputs);
  return count;
}

}  // namespace ffglhost
