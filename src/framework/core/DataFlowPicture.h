// The frame's data flow for people: every declared pass with the textures it
// reads and writes, as a Mermaid flowchart and a table, drawn from the pass
// list's declarations (PassList.cpp) so that it cannot fall behind them.
// tools/frame_dataflow prints it into docs/frame-dataflow.md.
#pragma once
#include <string>

namespace kivfx {

std::string DataFlowMarkdown();

}  // namespace kivfx
