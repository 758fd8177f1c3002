// The timing group: the frame time at 640x360, reported and never judged.
#include <algorithm>
#include <cstdio>

#include "host/DefaultState.h"
#include "system/HostError.h"
#include "validation/CheckGroup.h"
#include "validation/HostCheck.h"
#include "validation/StrictHost.h"

namespace ffglhost {

namespace {

std::string CheckTiming(CheckContext& context) {
  HostCheck fixture(context);
  PluginLibrary& library = fixture.library;
  // Measured, never judged: the other checks judge the pictures and the
  // state, and a slow plug-in stops after the time budget, not at the
  // validator's time limit.
  CheckContext quiet = context;
  quiet.fault = [](const Finding&) {};
  Host host(quiet, library, 640, 360, 640, 360);
  auto instance = Instantiate(library, host.target.Viewport());
  const auto frameTime = [&](int index) {
    host.input.Upload(host.clip.Frame(index));
    ApplyDefaultState(host.target.Home());
    instance->SetTime(index / 30.0);
    const double ms = instance->ProcessFrame(host.Inputs(), host.target.framebuffer()).milliseconds;
    ApplyDefaultState(host.target.Home());
    return ms;
  };
  double warm = 0.0;
  for (int frame = 0; frame < 2; ++frame) warm = frameTime(frame);
  constexpr double kBudgetMilliseconds = 60000.0;
  const int wanted = context.Sized(context.Scaled(4), warm, "timed frames", 1.0, 2);
  int frames = 0;
  double total = 0.0, worst = 0.0;
  while (frames < wanted && (frames < 2 || total < kBudgetMilliseconds)) {
    context.step("timed frame " + std::to_string(frames + 1));
    const double ms = frameTime(frames + 2);
    total += ms;
    worst = std::max(worst, ms);
    ++frames;
  }
  try {
    instance->Release();
  } catch (const HostError&) {
  }
  char text[160];
  std::snprintf(text, sizeof text, "640x360: mean %.2f ms, worst %.2f ms per frame over %d frames (reported, not judged)",
                total / frames, worst, frames);
  return text;
}

}  // namespace

void AddTimingChecks(GroupChecks& group) { group.Add("frames", CheckTiming); }

}  // namespace ffglhost
