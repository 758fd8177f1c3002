// What the parameters of KivFX effects (Kiv Lumivane among them) do and
// depend on, where a user meets them: a hint per parameter for `info`, and
// warnings for settings that do nothing or cover the whole frame. A plug-in
// counts as a KivFX effect when it has the framework's "Debris", "Material"
// and "Mask_Source" parameters; any other plug-in gets no hints.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "media/Image.h"
#include "host/ParameterAssignment.h"
#include "host/PluginDescription.h"

namespace ffglhost {

bool IsKivFxEffect(const PluginDescription& info);

// The hint for one parameter ("" when there is none, or not a KivFX effect):
// what it does and what it depends on, in one short line.
std::string ParameterHint(const PluginDescription& info, const ParameterInfo& parameter);

// Warnings for the values a run starts with (the defaults with `sets`
// applied): Debris set while Material is "None", Motion settings while
// Motion Mode is "No Motion", Luma Key while the mask reads alpha.
std::vector<std::string> SettingWarnings(const PluginDescription& info, const std::vector<ParameterValue>& sets);

// The warning for an opaque input while the person mask reads its alpha
// (the whole frame then counts as the person), or "".
std::string OpaqueInputWarning(const PluginDescription& info, const std::vector<ParameterValue>& sets);

// Whether every pixel of a picture is opaque.
bool IsOpaque(const Image& picture);

}  // namespace ffglhost
