/*
 * Decides each frame whether the "stab" group runs and which warm-up counters restart, from two
 * flags kept in StabActivity.
 */
#include "framework/core/GroupHistory.h"

namespace kivfx {

bool StabRuns(std::optional<float> scope, std::optional<float> edgeSmooth, bool revealDue) {
  const bool scopeOn = !ScopeIsFullFrame(scope);
  return (scopeOn && ParameterOr(edgeSmooth, kEdgeSmoothMissing) > kOffEpsilon) || revealDue;
}

StabDecision StabActivity::Decide(std::optional<float> scope, std::optional<float> edgeSmooth, bool revealDue) {
  StabDecision decision;
  decision.runs = StabRuns(scope, edgeSmooth, revealDue);
  if (!decision.runs) {
    stabilisationActive_ = revealActive_ = false;
    return decision;
  }
  // After any frame in which the group did not run, both warm-ups restart. The reveal's warm-up
  // alone restarts when the reveal turns on while stabilisation was already running.
  if (!stabilisationActive_) decision.resetStabilisationWarmUp = decision.resetRevealWarmUp = true;
  if (revealDue && !revealActive_) decision.resetRevealWarmUp = true;
  stabilisationActive_ = true;
  revealActive_ = revealDue;
  return decision;
}

float RevealWarm(const WarmUpCounter& reveal, const WarmUpCounter& stabilisation) {
  return reveal.IsWarm() && stabilisation.IsWarm() ? 1.0f : 0.0f;
}

}  // namespace kivfx
