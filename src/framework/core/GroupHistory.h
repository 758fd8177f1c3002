// What the pass groups keep from frame to frame besides their targets: the
// warm-up of each history and the activity of the "stab" group. Small state
// machines, no GL; the arithmetic they use is in FrameMath.h.
#pragma once
#include <optional>

#include "framework/core/FrameMath.h"

namespace kivfx {

// What the "stab" group does in this frame.
struct StabDecision {
  bool runs = false;
  bool resetStabilisationWarmUp = false;
  bool resetRevealWarmUp = false;
};

// Whether the "stab" group runs: the person scope with edge smoothing, or
// the reveal due.
bool StabRuns(std::optional<float> scope, std::optional<float> edgeSmooth, bool revealDue);

// The activity of the "stab" group from frame to frame: switching it on
// restarts the stabilisation and reveal histories, switching the reveal on
// restarts the reveal history; switching off keeps every target.
class StabActivity {
 public:
  StabDecision Decide(std::optional<float> scope, std::optional<float> edgeSmooth, bool revealDue);
  // GL release: the next run starts cold.
  void Reset() { stabilisationActive_ = revealActive_ = false; }

  bool StabilisationActive() const { return stabilisationActive_; }
  bool RevealActive() const { return revealActive_; }

 private:
  bool stabilisationActive_ = false;
  bool revealActive_ = false;
};

// A history's warm-up: the first two frames after Start() run cold, that is
// their program ignores the previous frame.
class WarmUpCounter {
 public:
  void Start() { count_ = kColdFrames; }
  bool IsWarm() const { return count_ < 1; }
  // The `warm` uniform.
  float Warm() const { return IsWarm() ? 1.0f : 0.0f; }
  // After the pass has drawn.
  void Advance() {
    if (count_ > 0) --count_;
  }
  int Count() const { return count_; }

 private:
  static constexpr int kColdFrames = 2;
  int count_ = kColdFrames;
};

// The reveal pass is warm only when the stabilised input is warm as well.
float RevealWarm(const WarmUpCounter& reveal, const WarmUpCounter& stabilisation);

}  // namespace kivfx
