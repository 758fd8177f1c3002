// The parameter values the checks send, as a host's controls send them, and
// how the reports print them.
#pragma once
#include <cstdint>
#include <string>

#include "host/FFGLABI.h"
#include "host/PluginDescription.h"
#include "validation/ValidationChecks.h"

namespace ffglhost {

class PluginLibrary;

// A value inside the parameter's range, as a host's slider or menu sends it.
float RandomValue(CheckContext& context, const ParameterInfo& parameter);
// Whether the parameter takes a float (not text, a file or a buffer).
bool TakesNumber(const ParameterInfo& parameter);
// A value as the reports print it ("%g").
std::string ValueText(float value);
// Sets parameter `index` of `instance` (code 8); the call names the value.
void SendValue(PluginLibrary& library, FFInstanceID instance, uint32_t index, float value);

}  // namespace ffglhost
