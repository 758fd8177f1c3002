// The form of a pass program's contract with its text: each description
// names the text's samplers with their units and its other uniforms, in the
// order of its enums. A pass shares its stem with its text (stem.frag ->
// kStemFS) and its description (StemProgram), which stands beside the
// group that draws it; a GL test checks every description against its
// linked text in both directions.
#pragma once
#include "framework/passes/PassTexts.h"

namespace kivfx {

// The vertex text of the passes that draw the full-screen quad.
struct QuadPass {
  static constexpr const char* kVertex = kQuadVS;
};

}  // namespace kivfx
