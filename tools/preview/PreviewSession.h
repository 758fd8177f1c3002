// `ffglhost preview`: the plug-in live in a window with its control panel.
#pragma once
#include <string>
#include <vector>

#include "media/FrameSource.h"

namespace ffglhost::preview {

struct PreviewOptions {
  std::string plugin;
  SourceRequest source;           // input, its size (clip, video, camera) and frame rate
  std::vector<std::string> sets;  // "Name=value", applied before the first frame
  double bpm = 120.0;
  std::string audio;                   // WAV for FFT buffer parameters; "": the built-in test tone
  std::string outDir = "out/preview";  // where "Save PNG" writes
  // Scripted run: draw this many frames at a fixed step of 1 / fps (so they
  // match 'ffglhost render'), write the window to `screenshot` if given, then
  // close. 0: run until the window is closed.
  int frames = 0;
  std::string screenshot;
  bool overwrite = false;  // replace an existing screenshot file
};

// Runs the preview; the exit code. Throws UsageError for --set mistakes and
// HostError for what stops it before the window is up (no plug-in, an input
// that cannot be read, no display). Once the window is up, plug-in failures
// are shown in the panel; a scripted run then ends with exit code 1, as it
// does when the plug-in left GL state behind.
int RunPreviewSession(const PreviewOptions& options);

}  // namespace ffglhost::preview
