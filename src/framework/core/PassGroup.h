// The eight pass groups of a frame, in the order every frame runs them, and
// their labels (the pass timer's line, GPU debuggers, diagnostics).
#pragma once
#include <array>

namespace kivfx {

enum class PassGroup : int { Stab, Fields, Hist, Pre, State, Main, Blit, Debris };
inline constexpr int kPassGroupCount = 8;
// In PassGroup order.
inline constexpr std::array<const char*, kPassGroupCount> kPassGroupLabels{"stab",  "fields", "hist", "pre",
                                                                           "state", "main",   "blit", "debris"};

}  // namespace kivfx
