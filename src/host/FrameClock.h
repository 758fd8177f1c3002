// Every time value that reaches a shader or a simulation step: the plug-in
// clock (time, deltaTime, frame), the bar counter behind beatClock, the frame
// step of physics and debris, and the state step of the memory passes.
#pragma once
#include <cmath>
#include <cstdint>

namespace kivfx {

// Nanoseconds of the system wall clock.
int64_t WallClockNanoseconds();

// Whether FX_DEMO_CLOCK is present in the environment (any value, even
// empty). Read on the first call in the process; the answer never changes.
bool DemoClockEnabled();

// The SDK-level clock sent as the default uniforms time, deltaTime and frame.
struct PluginClock {
  explicit PluginClock(int64_t startNanoseconds = WallClockNanoseconds()) : startNs(startNanoseconds) {}

  // Once per processed frame, before any uniform is sent. With the demo clock
  // the time follows the host time (modulo 4096 s); otherwise the wall clock.
  void Update(double hostTime, int64_t nowNanoseconds = WallClockNanoseconds());
  void Update(double hostTime, int64_t nowNanoseconds, bool demoClock);

  int64_t startNs;
  float time = 0.0f;
  float deltaTime = 0.0f;
  float previousTime = 0.0f;
  int frame = 0;
};

// Bars elapsed, from the host's bar phase: a fall of the phase by more than
// half a bar counts as the start of the next bar.
struct BeatCounter {
  // Main pass: counts a new bar when the phase wrapped, then answers beatClock.
  float Advance(float barPhase);
  // Pre-pass and state passes: bar counter + phase, without counting.
  float Peek(float barPhase) const { return barCounter + UsablePhase(barPhase); }

  // The host passes the phase unchecked; one that is not finite holds the last
  // phase so that beatClock never carries NaN or infinity into a shader.
  float UsablePhase(float barPhase) const { return std::isfinite(barPhase) ? barPhase : previousPhase; }

  float barCounter = 0.0f;
  float previousPhase = 0.0f;
};

// Time step of the physics and debris passes, from the host clock, clamped to
// 1/240 .. 1/15 s; 1/60 when there is no usable previous time.
struct FrameStep {
  void Update(double hostTime);
  // Forget the previous time (the field-size targets were created again).
  void Reset() { stepTime = -1.0; }

  float step = 1.0f / 60.0f;
  double stepTime = -1.0;
};

// Time step of the state passes. Update answers true when the state resets
// (the caller then clears both state targets).
struct StateStep {
  bool Update(double hostTime, bool targetsJustCreated);
  // GL release forgets the last state time.
  void Reset() { lastTime = -1.0; }

  float dt = 1.0f / 60.0f;
  double lastTime = -1.0;
};

// Age of an echo frame captured at captureTime: 0 when not positive.
float EchoAge(double hostTime, double captureTime);

}  // namespace kivfx
