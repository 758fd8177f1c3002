// How a check sizes its loops for a slow plug-in.
#include <algorithm>
#include <cstdio>

#include "validation/ValidationChecks.h"

namespace ffglhost {

namespace {
// What one sized loop of a check may spend on frames, per level: 25 s at the
// default level, whatever the plug-in's frame time.
constexpr double kFrameBudgetSecondsPerLevel = 5.0;
}  // namespace

int CheckContext::Sized(int planned, double frameMilliseconds, const char* what, double framesEach, int minimum) {
  const double budget = kFrameBudgetSecondsPerLevel * options.level;
  const double seconds = std::max(0.0, frameMilliseconds) / 1000.0 * std::max(1.0, framesEach);
  if (planned <= minimum || seconds * planned <= budget) return planned;
  const int sized = std::max(minimum, static_cast<int>(budget / seconds));
  char text[160];
  std::snprintf(text, sizeof text, "%s%d of %d %s (a frame took %.2f s)", sizing.empty() ? "" : ", ", sized, planned,
                what, frameMilliseconds / 1000.0);
  sizing += text;
  return sized;
}

}  // namespace ffglhost
