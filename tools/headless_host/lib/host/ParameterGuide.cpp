/*
 * Gives the framework's effects a one-line hint per parameter and warnings about the values a run
 * starts with. Every public function first checks IsKivFxEffect, so any other plug-in gets empty
 * answers. Values builds one name-to-number map from the plug-in's numeric defaults overlaid with
 * the numeric `--set` values. The warnings read option choices from that map through Is and Above,
 * while WasSet asks whether the user named a parameter at all, so a default alone never raises a
 * warning. IsOpaque looks at a picture instead and is independent of the parameter checks.
 */
#include "host/ParameterGuide.h"

#include <cmath>
#include <map>

namespace ffglhost {

namespace {

// Option values of the framework's option parameters (an option's value is
// its index).
constexpr float kMaterialNone = 0.0f;
constexpr float kMotionModeOff = 0.0f;
constexpr float kScopePerson = 1.0f;
constexpr float kMaskSourceAlpha = 0.0f;

struct Hint {
  const char* name;
  const char* text;
};

// By parameter name; the framework's parameters first, then the scan
// effect's own.
constexpr Hint kHints[] = {
    {"Motion_Mode", "\"Motion\": the effect shows only where the picture moves"},
    {"Motion", "how much only moving parts show; needs Motion Mode \"Motion\""},
    {"Motion_Sens", "how little movement counts; needs Motion Mode \"Motion\""},
    {"Motion_Decay", "how long movement stays visible; needs Motion Mode \"Motion\""},
    {"Studio_3D", "3D relief over the whole output; 0 = flat"},
    {"Debris", "how many pieces break off the moving person; none while Material is \"None\""},
    {"Collide", "how hard pieces bounce off the body, floor and sides; needs debris"},
    {"Ground", "a switch: above 0.5 a floor the pieces land on, at or below it they fall out; needs debris"},
    {"Material", "how pieces look and move; \"None\" (the default) means no debris"},
    {"Edge_Smooth", "calms the mask's edges over time; 0 = raw, 1 = smooth"},
    {"Inertia", "how far the effect lags behind the moving body; 0 = glued to it"},
    {"Scope", "\"Person\": the effect follows the mask; \"Full Frame\": everywhere"},
    {"Mask_Source",
     "where the person mask comes from: the input's alpha (clips with alpha), or a luma key (opaque clips)"},
    {"Luma_Key", "brightness above which the luma key sees the person; needs Mask Source \"Luma Key\""},
    {"Render_Scale", "size of the effect's passes; \"Auto\": full size up to 3840x2160, smaller above"},
    {"Hue", "colour of the bars (0..1 around the colour circle)"},
    {"Amount", "share of rows with a bar; 0 = none"},
    {"Reach", "how far bars reach beyond the person's outline"},
    {"Rate", "new bars per second; 0 freezes them"},
    {"Keep", "brightness of the picture under the bars; 0 = black"},
    {"Volume_3D", "volume shading of the effect's own colour; 0 = flat"},
    {"Mix", "from the untouched input (0) to the full effect (1)"},
};

// Defaults go in first, then the sets in their order, so a later set of the same name wins over an
// earlier one and over the default. Text values are skipped, and text parameters have no numeric
// default, so they never appear in the map.
class Values {
 public:
  Values(const PluginDescription& info, const std::vector<ParameterValue>& sets) {
    for (const ParameterInfo& parameter : info.parameters)
      if (parameter.defaultValue) values_[parameter.name] = *parameter.defaultValue;
    for (const ParameterValue& set : sets)
      if (!set.isText) values_[set.parameterName] = set.number;
  }
  // An absent name gives nullopt, and Is and Above then answer false.
  std::optional<float> operator[](const std::string& name) const {
    const auto found = values_.find(name);
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }
  // Whether a parameter is present and at an option's value.
  bool Is(const std::string& name, float option) const {
    const std::optional<float> value = (*this)[name];
    // Both sides are rounded because an option's value is its index: 0.3 counts as option 0, while
    // 0.5 and 1.4 count as option 1.
    return value && std::lround(*value) == std::lround(option);
  }
  bool Above(const std::string& name, float limit) const {
    const std::optional<float> value = (*this)[name];
    // Strictly greater, so a value equal to the limit counts as not above it.
    return value && *value > limit;
  }

 private:
  std::map<std::string, float> values_;
};

// Looks only at what the user set, never at defaults, which keeps warnings to the user's own
// settings.
bool WasSet(const std::vector<ParameterValue>& sets, const std::string& name) {
  for (const ParameterValue& set : sets)
    if (set.parameterName == name) return true;
  return false;
}

bool Has(const PluginDescription& info, const std::string& name) {
  for (const ParameterInfo& parameter : info.parameters)
    if (parameter.name == name) return true;
  return false;
}

}  // namespace

bool IsKivFxEffect(const PluginDescription& info) {
  // Names are compared exactly against the parameter name, not the display name, and all three
  // must be present.
  return Has(info, "Debris") && Has(info, "Material") && Has(info, "Mask_Source");
}

std::string ParameterHint(const PluginDescription& info, const ParameterInfo& parameter) {
  if (!IsKivFxEffect(info)) return "";
  // The first entry whose name equals the parameter's name wins; display names are not looked at.
  for (const Hint& hint : kHints)
    if (parameter.name == hint.name) return hint.text;
  return "";
}

std::vector<std::string> SettingWarnings(const PluginDescription& info, const std::vector<ParameterValue>& sets) {
  std::vector<std::string> warnings;
  if (!IsKivFxEffect(info)) return warnings;
  const Values values(info, sets);
  // When Material is neither a default nor set, Is answers false and none of the debris warnings
  // can fire.
  const bool noDebris = values.Is("Material", kMaterialNone);
  // Debris only warns when its set value is above 0, since 0 already means no debris; Collide and
  // Ground warn whenever they were set.
  if (noDebris &&
      ((WasSet(sets, "Debris") && values.Above("Debris", 0.0f)) || WasSet(sets, "Collide") || WasSet(sets, "Ground")))
    warnings.push_back(
        "Debris, Collide and Ground do nothing while Material is \"None\"; add e.g. --set Material=Auto");
  // Fires for any of the three motion settings once Motion Mode rounds to option 0.
  if (values.Is("Motion_Mode", kMotionModeOff) &&
      (WasSet(sets, "Motion") || WasSet(sets, "Motion_Sens") || WasSet(sets, "Motion_Decay")))
    warnings.push_back(
        "Motion, Motion Sens and Motion Decay do nothing while Motion Mode is \"No Motion\"; add --set "
        "\"Motion Mode=Motion\"");
  if (values.Is("Mask_Source", kMaskSourceAlpha) && WasSet(sets, "Luma_Key"))
    warnings.push_back(
        "Luma Key does nothing while Mask Source is \"Alpha (KivAlpha)\"; add --set \"Mask Source=Luma Key\"");
  return warnings;
}

std::string OpaqueInputWarning(const PluginDescription& info, const std::vector<ParameterValue>& sets) {
  if (!IsKivFxEffect(info)) return "";
  const Values values(info, sets);
  // Decided from the parameter values alone; whether the input really is opaque is IsOpaque's
  // test. A missing Scope or Mask_Source gives "".
  if (!values.Is("Scope", kScopePerson) || !values.Is("Mask_Source", kMaskSourceAlpha)) return "";
  return "the input is opaque and the person mask reads its alpha (Mask Source \"Alpha (KivAlpha)\"): the whole "
         "frame counts as the person; use --set \"Mask Source=Luma Key\" (Luma Key sets the threshold) or a clip "
         "with alpha";
}

bool IsOpaque(const Image& picture) {
  // Starts at byte 3 and steps by 4, so only the alpha byte of each RGBA pixel is checked. An
  // empty picture counts as opaque.
  for (size_t i = 3; i < picture.rgba.size(); i += 4)
    if (picture.rgba[i] != 255) return false;
  return true;
}

}  // namespace ffglhost
