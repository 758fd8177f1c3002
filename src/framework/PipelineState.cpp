/*
 * Maps each pass group to its short label; an index outside 0 to kPassGroupCount - 1 yields an
 * empty string.
 */
#include "framework/PipelineState.h"

namespace kivfx {

const char* PassGroupLabel(PassGroup group) {
  static const char* const kLabels[kPassGroupCount] = {"stab",  "fields", "hist", "pre",
                                                       "state", "main",   "blit", "debris"};
  const int index = static_cast<int>(group);
  return index >= 0 && index < kPassGroupCount ? kLabels[index] : "";
}

}  // namespace kivfx
