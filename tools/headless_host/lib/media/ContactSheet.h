// One picture that shows a whole render at a glance: a grid of downscaled
// frames, in order, over a checkerboard so that transparency shows.
#pragma once
#include <string>
#include <vector>

#include "media/Image.h"

namespace ffglhost {

// `wanted` indices spread evenly over 0 .. count-1, first and last included.
std::vector<size_t> PickEvenly(size_t count, size_t wanted);

// The sheet: `columns` per row, each frame reduced to `thumbWidth` wide (never
// enlarged), with a small gap. The result is opaque.
Image BuildContactSheet(const std::vector<Image>& frames, int columns = 4, int thumbWidth = 240);

// Reads up to 12 of the given PNG frames (spread evenly) and writes the sheet.
void WriteContactSheet(const std::vector<std::string>& framePaths, const std::string& path);

}  // namespace ffglhost
