// Prints the frame's data-flow picture (docs/frame-dataflow.md), drawn from
// the pass list's declarations:
//   build/frame_dataflow > docs/frame-dataflow.md
#include <cstdio>

#include "framework/core/DataFlowPicture.h"

int main() {
  const std::string markdown = kivfx::DataFlowMarkdown();
  return std::fputs(markdown.c_str(), stdout) < 0 ? 1 : 0;
}
