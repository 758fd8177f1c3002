// The pass groups of a frame, in the order every frame runs them, and their
// labels (the pass timer's line, GPU debuggers, diagnostics). Each pass of the
// frame's list (PassList.h) belongs to one of them.
#pragma once
#include <array>

namespace kivfx {

enum class PassGroup : int { Stab, Fields, Hist, Pre, State, Main, Blit, Debris };
// In PassGroup order; their number is this table's.
inline constexpr std::array kPassGroupLabels{"stab", "fields", "hist", "pre", "state", "main", "blit", "debris"};
inline constexpr int kPassGroupCount = static_cast<int>(kPassGroupLabels.size());
static_assert(static_cast<int>(PassGroup::Debris) + 1 == kPassGroupCount, "a label for every group");

}  // namespace kivfx
