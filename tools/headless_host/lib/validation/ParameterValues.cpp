/*
 * Picks, filters and sends parameter values the way a host's controls would, and prints them as
 * the reports do.
 */
#include "validation/ParameterValues.h"

#include <cstdio>

#include "host/PluginLibrary.h"

namespace ffglhost {

float RandomValue(CheckContext& context, const ParameterInfo& parameter) {
  // An option parameter gets one of its listed values; one without options falls through to the
  // range.
  if (parameter.isOption() && !parameter.options.empty())
    return parameter.options[context.Below(static_cast<uint32_t>(parameter.options.size()))].value;
  // A missing bound defaults to 0..1; an empty or inverted range, e.g. 2..2, sends the minimum.
  const float low = parameter.minimum.value_or(0.0f), high = parameter.maximum.value_or(1.0f);
  return high > low ? context.Uniform(low, high) : low;
}

bool TakesNumber(const ParameterInfo& parameter) { return !parameter.takesText() && parameter.type != ffgl::kParamBuffer; }

std::string ValueText(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

void SendValue(PluginLibrary& library, FFInstanceID instance, uint32_t index, float value) {
  // The float's bits travel in the record's mixed value.
  SetParameterStruct record{index, MixedValue(BitsFromFloat(value))};
  // A plug-in may refuse a value; it must not misbehave either way.
  library.Call(ffgl::kSetParameter, MixedPointer(&record), instance,
               DescribeCall(ffgl::kSetParameter) + " of parameter " + std::to_string(index) + " = " + ValueText(value));
}

}  // namespace ffglhost
