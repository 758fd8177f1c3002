#include "host/FrameClock.h"

#include <chrono>
#include <cmath>

#include "platform/Platform.h"

namespace kivfx {
namespace {

constexpr double kDemoClockPeriod = 4096.0;  // seconds before the demo clock wraps
constexpr float kMaxDemoDeltaTime = 0.25f;

constexpr float kDefaultStep = 1.0f / 60.0f;
constexpr double kMinStep = 1.0 / 240.0;
constexpr double kMaxStep = 1.0 / 15.0;
constexpr double kMaxStateGap = 1.0;  // a longer pause restarts the state passes

// d clamped to 1/240 .. 1/15 s, as a float.
float ClampedStep(double d) {
  if (d < kMinStep) return static_cast<float>(kMinStep);
  if (d > kMaxStep) return static_cast<float>(kMaxStep);
  return static_cast<float>(d);
}

}  // namespace

int64_t WallClockNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool DemoClockEnabled() {
  static const bool enabled = platform::HasEnvironmentVariable("FX_DEMO_CLOCK");
  return enabled;
}

void PluginClock::Update(double hostTime, int64_t nowNanoseconds) {
  Update(hostTime, nowNanoseconds, DemoClockEnabled());
}

void PluginClock::Update(double hostTime, int64_t nowNanoseconds, bool demoClock) {
  frame += 1;
  if (demoClock) {
    // fmod keeps the sign of the host time. A host time that is not a number
    // (or infinite) holds the clock where it was instead of sending NaN.
    const double wrapped = std::fmod(hostTime, kDemoClockPeriod);
    const float t = std::isnan(wrapped) ? previousTime : static_cast<float>(wrapped);
    time = t;
    const float d = t - previousTime;
    if (d > kMaxDemoDeltaTime) {
      deltaTime = kMaxDemoDeltaTime;
    } else if (d > 0.0f) {
      deltaTime = d;
    } else {
      deltaTime = 0.0f;  // standing still, backwards, wrapped, or NaN
    }
    previousTime = t;
    return;
  }
  const float elapsed = static_cast<float>(nowNanoseconds - startNs) / 1e6f / 1000.0f;
  deltaTime = elapsed - previousTime;
  time = elapsed;
  previousTime = elapsed;
}

float BeatCounter::Advance(float barPhase) {
  const float p = UsablePhase(barPhase);
  if (p < previousPhase - 0.5f) barCounter += 1.0f;
  previousPhase = p;
  return barCounter + p;
}

void FrameStep::Update(double hostTime) {
  const double p = stepTime;
  // Written so that a host time that is not a number also falls back to 1/60.
  if (p >= 0.0 && p < hostTime) {
    step = ClampedStep(hostTime - p);
  } else {
    step = kDefaultStep;
  }
  stepTime = std::isnan(hostTime) ? -1.0 : hostTime;
}

bool StateStep::Update(double hostTime, bool targetsJustCreated) {
  const double p = lastTime;
  const double d = hostTime - p;
  // The negated test also resets on a host time that is not a number.
  const bool usable = p >= 0.0 && d >= 0.0 && d <= kMaxStateGap && !targetsJustCreated;
  dt = usable ? ClampedStep(d) : kDefaultStep;
  lastTime = std::isnan(hostTime) ? -1.0 : hostTime;
  return !usable;
}

float EchoAge(double hostTime, double captureTime) {
  const double age = hostTime - captureTime;
  return age > 0.0 ? static_cast<float>(age) : 0.0f;  // also 0 for NaN
}

}  // namespace kivfx
