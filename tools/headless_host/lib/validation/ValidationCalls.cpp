// The calls group: the calls hosts send between frames, in random order,
// and the parameter events (code 46) a host reads after them.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/PluginDescription.h"
#include "validation/HostCallRounds.h"
#include "validation/CheckGroup.h"
#include "validation/HostCheck.h"
#include "validation/ParameterValues.h"
#include "validation/StartFrameTime.h"
#include "validation/StrictHost.h"

namespace ffglhost {

namespace {

std::string CheckHostCalls(CheckContext& context) {
  return RunHostCalls(context, FuzzCalls::HostContract, context.Scaled(2)) +
         " (time, beat, host info, sample rate, resize, connect, events, thumbnail, element values, frames)";
}

// Code 46 as hosts call it: first with no event buffer for the count, then
// with a buffer of that many events. What an event can break in a host: an
// index that is no parameter (the host looks it up in its list), a count
// past the buffer (the host reads what it never had), a flag no API version
// defines (the host cannot know what to update). Which of the defined flags
// a host acts on depends on the host's version, not on the API minor version
// the plug-in declares: plug-ins that declare 2.1 raise them all.
struct EventFlag {
  uint64_t bit;
  const char* meaning;
};
constexpr EventFlag kEventFlags[] = {
    {0x01, "visibility"}, {0x02, "display name"}, {0x04, "value"}, {0x08, "option elements"}};
constexpr uint32_t kMaxEvents = 65536;

void CheckEvents(CheckContext& context, PluginLibrary& library, PluginInstance& instance, const PluginDescription& info,
                 const std::string& when, int& seen) {
  GetParamEventsStruct count{0, nullptr};
  context.step("parameter events (code 46) with no event buffer " + when);
  if (Failed(library.CallWithPointer(ffgl::kGetParameterEvents, &count, instance.id()))) return;
  if (count.numEvents == 0) return;
  if (count.numEvents > kMaxEvents) {
    context.fault("parameter events (code 46) with no event buffer answers " + std::to_string(count.numEvents) +
                  " events " + when);
    return;
  }
  const uint32_t room = count.numEvents;
  std::vector<ParamEventStruct> events(room + 1, ParamEventStruct{0xA5A5A5A5u, 0xA5A5A5A5A5A5A5A5ull});
  GetParamEventsStruct request{room, events.data()};
  const std::string call = "parameter events (code 46) into a buffer of " + std::to_string(room) + " events " + when;
  context.step(call);
  if (Failed(library.CallWithPointer(ffgl::kGetParameterEvents, &request, instance.id()))) return;
  if (request.numEvents > room || events[room].ParameterNumber != 0xA5A5A5A5u)
    context.fault(call + " reports " + std::to_string(request.numEvents) + " events: more than the buffer holds");
  uint64_t defined = 0;
  for (const EventFlag& flag : kEventFlags) defined |= flag.bit;
  for (uint32_t i = 0; i < std::min(request.numEvents, room); ++i, ++seen) {
    const ParamEventStruct& event = events[i];
    char flags[24];
    std::snprintf(flags, sizeof flags, "0x%llx", static_cast<unsigned long long>(event.eventFlags));
    if (event.ParameterNumber >= info.parameters.size())
      context.fault(call + ": event " + std::to_string(i) + " names parameter " +
                    std::to_string(event.ParameterNumber) + ", which does not exist (there are " +
                    std::to_string(info.parameters.size()) + ")");
    if ((event.eventFlags & ~defined) != 0) {
      std::string meanings;
      for (const EventFlag& flag : kEventFlags) meanings += (meanings.empty() ? "" : ", ") + std::string(flag.meaning);
      context.fault(call + ": event " + std::to_string(i) + " has the flags " + flags +
                    ", bits that no FFGL version defines (they are " + meanings + ")");
    } else if (event.eventFlags == 0) {
      context.note(call + ": event " + std::to_string(i) + " has no flag: it asks the host for nothing");
    }
  }
}

std::string CheckParameterEvents(CheckContext& context) {
  HostCheck fixture(context);
  PluginLibrary& library = fixture.library;
  const PluginDescription info = ReadPluginDescription(library);
  Host host(context, library, 32, 32);
  auto instance = Instantiate(library, host.target.Viewport());
  int events = 0;
  CheckEvents(context, library, *instance, info, "after instantiation", events);
  int frames = context.Scaled(2);
  StartFrameTime start;
  for (int frame = 0; frame < frames; ++frame) {
    for (const ParameterInfo& parameter : info.parameters)
      if (TakesNumber(parameter) && context.Below(2))
        SendValue(library, instance->id(), parameter.index, RandomValue(context, parameter));
    const double ms = host.Frame(*instance, frame, "in frame " + std::to_string(frame + 1)).milliseconds;
    if (start.Add(ms)) frames = context.Sized(frames, start.Milliseconds(), "frames", 1.0, 2);
    CheckEvents(context, library, *instance, info, "after frame " + std::to_string(frame + 1), events);
  }
  host.Release(instance, "after the parameter events");
  return std::to_string(events) + " parameter events over " + std::to_string(frames) +
         " frames; each names a parameter with flags FFGL defines, inside the buffer";
}

}  // namespace

void AddCallChecks(GroupChecks& group) {
  group.Add("host-calls", CheckHostCalls,
            "hosts send time, beat, host info, sample rate, resize, connect, events, thumbnails and element values in "
            "any order between frames");
  group.Add("parameter-events", CheckParameterEvents,
            "a host reads parameter events (code 46) into a buffer of the count the plug-in answered and looks up "
            "each event's parameter to update its control");
}

}  // namespace ffglhost
