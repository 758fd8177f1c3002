// The control panel at the window's right edge (Dear ImGui): what runs and
// how fast, the playback and output buttons, the plug-in's health, and every
// parameter of the host table with a reset each. Parameter edits go straight
// to the plug-in; the other buttons come back as requests.
#pragma once
#include <string>

#include "LivePlugin.h"

namespace ffglhost::preview {

struct PanelStatus {
  std::string input;         // what the input is
  std::string renderer;      // the OpenGL renderer
  std::string inputProblem;  // why the input stopped, or ""
  int width = 0, height = 0;
  long frame = 0;            // frames drawn
  double framesPerSecond = 0.0;
  bool paused = false;
  std::string message;       // the last thing done (file saved, line printed)
};

struct PanelRequests {
  bool togglePause = false;
  bool step = false;
  bool savePng = false;
  bool printSetLine = false;
  bool retry = false;  // instantiate again after a failure
};

// Draws the panel at x (window units), full height. Needs an ImGui frame.
PanelRequests DrawControlPanel(LivePlugin& plugin, const PanelStatus& status, float x, float height, float width);

}  // namespace ffglhost::preview
