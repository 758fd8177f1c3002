// The parameters group on an instance: values set (code 8) read back (code
// 9) as set or as a step the plug-in keeps, and display texts (code 7) that
// are text.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "host/PluginDescription.h"
#include "validation/TextRule.h"
#include "validation/CheckGroup.h"
#include "validation/HostCheck.h"
#include "validation/ParameterValues.h"
#include "validation/StrictHost.h"

namespace ffglhost {

namespace {

// How a value read back (code 9) may differ from the value set (code 8).
// Hosts read values back to show them: float rounding, or a plug-in that
// stores a standard parameter in steps (a count of buckets), is no fault. A
// value outside the range, not finite, or another parameter's is.
constexpr float kReadBackClose = 1e-4f;  // of the range: float rounding
constexpr float kWidestStep = 0.5f;      // of the range: no quantiser is coarser
constexpr int kReadBackRounds = 3;

struct RangedParameter {
  const ParameterInfo* info;
  float low, high;
  float Close() const { return kReadBackClose * std::max(1.0f, high - low); }
  std::vector<std::pair<float, float>> seen;  // (set, read back), each round
};

// Every ranged standard parameter is set to a distinct value, then each is
// read back; a value that is not close to what was set must be inside the
// range, nobody else's, and a step the plug-in keeps (set again, it reads
// the same), and the steps must rise with the value.
int CheckReadBack(CheckContext& context, PluginLibrary& library, PluginInstance& instance,
                  std::vector<RangedParameter>& ranged) {
  int checked = 0;
  for (int round = 0; round < kReadBackRounds; ++round) {
    std::vector<float> sent;
    for (RangedParameter& parameter : ranged) {
      sent.push_back(RandomValue(context, *parameter.info));
      context.step("set parameter (code 8) of " + parameter.info->name + " = " + ValueText(sent.back()));
      SendValue(library, instance.id(), parameter.info->index, sent.back());
    }
    for (size_t i = 0; i < ranged.size(); ++i) {
      RangedParameter& parameter = ranged[i];
      const std::string& name = parameter.info->name;
      context.step("get parameter (code 9) of " + name);
      const float back = instance.CurrentValue(parameter.info->index);
      ++checked;
      const std::string read =
          name + " was set to " + ValueText(sent[i]) + " but reads " + ValueText(back) + " (get parameter, code 9)";
      if (!std::isfinite(back)) {
        context.fault(read + ": not a finite number");
        continue;
      }
      if (back < parameter.low - parameter.Close() || back > parameter.high + parameter.Close()) {
        context.fault(read + ", outside its range " + ValueText(parameter.low) + " .. " + ValueText(parameter.high));
        continue;
      }
      parameter.seen.push_back({sent[i], back});
      if (std::fabs(back - sent[i]) <= parameter.Close()) continue;
      bool other = false;
      for (size_t j = 0; j < ranged.size() && !other; ++j)
        if (j != i && std::fabs(back - sent[j]) <= ranged[j].Close()) {
          context.fault(read + ", the value set on " + ranged[j].info->name);
          other = true;
        }
      if (other) continue;
      if (std::fabs(back - sent[i]) > kWidestStep * (parameter.high - parameter.low)) {
        context.fault(read + ", further from it than any step of its range");
        continue;
      }
      // A stored step is kept: set to it, the parameter reads it again.
      SendValue(library, instance.id(), parameter.info->index, back);
      const float again = instance.CurrentValue(parameter.info->index);
      if (!(std::fabs(again - back) <= parameter.Close()))
        context.fault(read + "; set to " + ValueText(back) + ", it reads " + ValueText(again) + ": no step it keeps");
    }
  }
  // Larger values never read back smaller.
  for (RangedParameter& parameter : ranged) {
    std::sort(parameter.seen.begin(), parameter.seen.end());
    for (size_t k = 1; k < parameter.seen.size(); ++k)
      if (parameter.seen[k].second < parameter.seen[k - 1].second - parameter.Close())
        context.fault(parameter.info->name + " set to " + ValueText(parameter.seen[k - 1].first) + " reads " +
                      ValueText(parameter.seen[k - 1].second) + " but set to " + ValueText(parameter.seen[k].first) +
                      " reads " + ValueText(parameter.seen[k].second) + " (get parameter, code 9)");
  }
  return checked;
}

std::string CheckInstanceParameterCalls(CheckContext& context) {
  HostCheck fixture(context);
  PluginLibrary& library = fixture.library;
  const PluginDescription info = ReadPluginDescription(library);
  Host host(context, library, 32, 32);
  auto instance = Instantiate(library, host.target.Viewport());
  std::vector<RangedParameter> ranged;
  for (const ParameterInfo& parameter : info.parameters)
    if (parameter.type == ffgl::kParamStandard && parameter.minimum && parameter.maximum &&
        std::isfinite(*parameter.minimum) && std::isfinite(*parameter.maximum) &&
        *parameter.minimum < *parameter.maximum)
      ranged.push_back({&parameter, *parameter.minimum, *parameter.maximum, {}});
  const int checked = CheckReadBack(context, library, *instance, ranged);
  // Every parameter's display text (code 7) is a printable text or none.
  for (const ParameterInfo& parameter : info.parameters) {
    context.step("parameter display (code 7) of " + parameter.name);
    const FFMixed text = library.CallWithValue(ffgl::kGetParameterDisplay, parameter.index, instance->id());
    if (Failed(text) || !text.PointerValue) continue;
    const TextReading reading = ReadText(static_cast<const char*>(text.PointerValue), 256);
    const std::string what = parameter.name + "'s display text (code 7) has " + reading.FlawText();
    if (reading.flaw == TextFlaw::ControlByte) context.fault(what);
    if (reading.flaw == TextFlaw::NotUtf8) context.note(what + ": a host shows other characters than meant");
  }
  host.Frame(*instance, 0, "after the parameter calls");
  host.Release(instance, "after the parameter calls");
  return std::to_string(checked) +
         " values read back as set (within 1e-4 of the range) or as a step the plug-in keeps; display texts are text";
}

}  // namespace

void AddInstanceParameterChecks(GroupChecks& group) {
  group.Add("instance-calls", CheckInstanceParameterCalls,
            "a host reads values back (code 9) to show its controls where they are, and shows each value's display "
            "text (code 7)");
}

}  // namespace ffglhost
