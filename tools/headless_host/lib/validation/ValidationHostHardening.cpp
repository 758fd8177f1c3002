// The hardening group's checks on instances: parameter indices past the
// end, odd values (NaN, infinities, far out of range, an odd clock), hostile
// calls and a source handed no input. No host makes these calls; a plug-in
// must survive them and hand the GL state back.
#include <algorithm>
#include <limits>
#include <vector>

#include "host/DefaultState.h"
#include "host/PluginDescription.h"
#include "validation/HostCallRounds.h"
#include "validation/CheckGroup.h"
#include "validation/HostCheck.h"
#include "validation/ParameterValues.h"
#include "validation/StartFrameTime.h"
#include "validation/StrictHost.h"

namespace ffglhost {

namespace {

// Hardening: codes 7, 8 and 9 past the last parameter. A plug-in may fail
// them or answer harmlessly (code 9 past the end answers 0.0 on the common
// SDK classes: its bits equal success, so that answer is not judged); it
// must not crash, leave GL state behind or hand back what lies past its list.
std::string CheckInstanceIndices(CheckContext& context) {
  HostCheck fixture(context);
  PluginLibrary& library = fixture.library;
  const PluginDescription info = ReadPluginDescription(library);
  Host host(context, library, 32, 32);
  auto instance = Instantiate(library, host.target.Viewport());
  const uint32_t count = static_cast<uint32_t>(info.parameters.size());
  for (uint32_t index : {count, count + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    const std::string past = " of the index " + std::to_string(index) + " (there are " + std::to_string(count) + ")";
    SetParameterStruct record{index, MixedValue(BitsFromFloat(0.5f))};
    context.step("set parameter (code 8)" + past);
    library.Call(ffgl::kSetParameter, MixedPointer(&record), instance->id());
    context.step("get parameter (code 9)" + past);
    library.CallWithValue(ffgl::kGetParameter, index, instance->id());
    context.step("parameter display (code 7)" + past);
    const FFMixed text = library.CallWithValue(ffgl::kGetParameterDisplay, index, instance->id());
    if (!Failed(text) && text.PointerValue) {
      const char* display = static_cast<const char*>(text.PointerValue);
      for (size_t i = 0; i < 256 && display[i]; ++i)
        if (static_cast<unsigned char>(display[i]) < 0x20) {
          context.fault("parameter display (code 7)" + past + " answers unprintable bytes: it reads past its list");
          break;
        }
    }
  }
  host.Frame(*instance, 0, "after the calls past the last parameter");
  host.Release(instance, "after the calls past the last parameter");
  return "codes 7, 8 and 9 past the last parameter answered harmlessly";
}

std::string CheckOddValues(CheckContext& context) {
  HostCheck fixture(context);
  PluginLibrary& library = fixture.library;
  const PluginDescription info = ReadPluginDescription(library);
  Host host(context, library, 64, 36);
  auto instance = Instantiate(library, host.target.Viewport());
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  int numeric = 0;
  for (const ParameterInfo& parameter : info.parameters) numeric += TakesNumber(parameter);
  StartFrameTime start;
  for (int frame = 0; frame < 2; ++frame) {
    context.step("process frame (code 17) at the default values");
    start.Add(host.Frame(*instance, frame, "at the default values").milliseconds);
  }
  int frames = 2;
  // As many odd values per parameter as the level, taken in turn, so that
  // even level 1 sends every kind of odd value to some parameter.
  constexpr int kOddKinds = 7;
  const int perParameter = context.Sized(std::min(kOddKinds, context.options.level), start.Milliseconds(),
                                         "odd values per parameter", numeric);
  for (const ParameterInfo& parameter : info.parameters) {
    if (!TakesNumber(parameter)) continue;
    const float low = parameter.minimum.value_or(0.0f), high = parameter.maximum.value_or(1.0f);
    const float span = std::max(1.0f, high - low);
    const float odd[kOddKinds] = {nan, inf, -1e30f, -inf, 1e30f, high + 10 * span, low - 10 * span};
    for (int i = 0; i < perParameter; ++i) {
      const float value = odd[(static_cast<int>(parameter.index) + i) % kOddKinds];
      const std::string when = "with " + parameter.name + " = " + ValueText(value);
      context.step("set parameter (code 8) of " + parameter.name + " (index " + std::to_string(parameter.index) +
                   ") = " + ValueText(value) + ", then process frame (code 17)");
      SendValue(library, instance->id(), parameter.index, value);
      host.Frame(*instance, frames++, when);
    }
    SendValue(library, instance->id(), parameter.index, parameter.defaultValue.value_or(0.0f));
  }
  // Everything odd at once, and an odd clock.
  for (float value : {nan, inf, -inf}) {
    for (const ParameterInfo& parameter : info.parameters)
      if (TakesNumber(parameter)) SendValue(library, instance->id(), parameter.index, value);
    context.step("process frame (code 17) with every parameter " + ValueText(value));
    host.Frame(*instance, frames++, "with every parameter " + ValueText(value));
  }
  for (double seconds : {static_cast<double>(nan), static_cast<double>(inf), -1e300, 1e300}) {
    const InSituation in(host.strict, "with the host time " + ValueText(float(seconds)));
    context.step("set time (code 20) to " + ValueText(float(seconds)) + ", beat info (code 38) NaN bpm");
    library.Call(ffgl::kSetTime, MixedPointer(&seconds), instance->id());
    SetBeatInfoStruct beat{nan, inf};
    library.Call(ffgl::kSetBeatInfo, MixedPointer(&beat), instance->id());
    context.step("process frame (code 17) with the host time " + ValueText(float(seconds)));
    const FrameResult result = instance->ProcessFrame(host.Inputs(), host.target.framebuffer());
    ++frames;
    const std::string invalid = InvalidPixel(host.target.Pixels(), host.target.width(), host.colour);
    ApplyDefaultState(host.target.Home());
    if (!result.succeeded) context.fault("process frame (code 17) failed with the host time " + ValueText(float(seconds)));
    if (!invalid.empty()) context.fault(invalid + " with the host time " + ValueText(float(seconds)));
  }
  host.Release(instance, "after the odd values");
  return std::to_string(frames) + " frames with NaN, infinite and far out-of-range values";
}

std::string CheckHostileCalls(CheckContext& context) {
  return RunHostCalls(context, FuzzCalls::Hostile, context.Scaled(4)) +
         " (unknown and stale instances, null records, lying texture records, absurd sizes)";
}

// Hardening: a source handed no input (count 0) two ways: with no array, as
// hosts send it, and with an array of null texture pointers. A source that
// reads input 0 whatever the count is harmless only while no host hands it
// an array.
std::string CheckSourceInputs(CheckContext& context) {
  HostCheck fixture(context);
  PluginLibrary& library = fixture.library;
  const PluginDescription info = ReadPluginDescription(library);
  if (info.type != ffgl::kTypeSource) return "not a source: no frames without inputs";
  Host host(context, library, 32, 32);
  auto instance = Instantiate(library, host.target.Viewport());
  FFGLTextureStruct* nullInputs[2] = {nullptr, nullptr};
  for (bool array : {false, true}) {
    const std::string call = std::string("process frame (code 17) of a source with 0 inputs and ") +
                             (array ? "an array of null texture pointers" : "no array");
    ProcessOpenGLStruct process{0, array ? nullInputs : nullptr, host.target.framebuffer()};
    ApplyDefaultState(host.target.Home());
    host.target.Fill(kTransparent);
    context.step(call);
    const FFMixed result = library.Call(ffgl::kProcessOpenGL, MixedPointer(&process), instance->id(), call);
    const std::string invalid = InvalidPixel(host.target.Pixels(), host.target.width(), host.colour);
    if (!Failed(result) && !invalid.empty()) context.fault(invalid + " after " + call);
  }
  Release(instance, "after the frames without inputs");
  return "frames with 0 inputs, with no array and with an array of null texture pointers";
}

}  // namespace

void AddHostHardeningChecks(GroupChecks& group) {
  group.Add("instance-indices", CheckInstanceIndices);
  group.Add("odd-values", CheckOddValues);
  group.Add("host-calls", CheckHostileCalls);
  group.Add("source-inputs", CheckSourceInputs);
}

}  // namespace ffglhost
