// `ffglhost render`: drives a plug-in through a run of frames with the host
// clock and beat info at the frame rate, and writes the frames as PNG files,
// a contact sheet and an animated preview.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "media/Background.h"
#include "media/FrameSource.h"

namespace ffglhost {

struct RenderOptions {
  std::string plugin;
  SourceRequest source;                 // input, its size (clip and video) and the frame rate
  std::string input2;                   // a mixer's second input; empty: the built-in pattern
  std::string audio;                    // WAV for FFT buffer parameters; empty: the built-in test tone
  int outputWidth = 0, outputHeight = 0;  // 0: the input's size
  int textureWidth = 0, textureHeight = 0;  // hardware size of the input texture; 0: the picture's
  int frames = 0;                       // 0: one pass through the input (a video to its end)
  std::vector<std::string> sets;        // "Name=value"
  std::string outDir = "out/render";
  double bpm = 120.0;
  bool strict = true;
  bool contactSheet = true;
  bool preview = true;
  bool video = true;  // preview.mp4 beside the GIF
  bool overwrite = false;  // replace frames and files of an earlier render in outDir
  Colour background;       // under the GIF and the video (the frame files keep their alpha)
  // Items of the entry state (host/EntrySlips.h, or "all") every process
  // call enters with, as a careless host leaves them; empty: the default state.
  std::vector<std::string> slips;
  // Hears each warning as it is found, before the first frame (values out of
  // range, hints); without it warnings end up in the summary's notes.
  std::function<void(const std::string&)> warn;
};

struct RenderProgress {
  int frame = 0;  // frames done
  int total = 0;  // 0 when not known ahead
  double milliseconds = 0.0;  // this frame's process call
};

struct RenderSummary {
  std::string pluginName;
  std::string inputDescription;
  int frames = 0;
  int width = 0, height = 0;
  std::string outDir;
  std::string firstFrame, lastFrame;
  std::string contactSheet;  // path, or "" when none
  std::string preview;       // path, or "" when none
  std::string video;         // path, or "" when none
  double meanProcessMilliseconds = 0.0;
  std::vector<std::string> notes;  // things the user should know (no ffmpeg, values out of range)
};

// The name of frame `index` in the output folder: "frame_00042.png".
std::string FrameFileName(int index);
// Frame-rate bookkeeping: the host time of frame `index` and the bar phase
// (four beats to the bar) at that time.
double FrameTime(int index, double fps);
float BarPhase(double seconds, double bpm);

// Runs the whole render. Throws UsageError for --set mistakes and HostError
// for an output folder it may not write into (both before any frame is drawn
// or file written) and HostError for everything else. Writes only files of
// its own naming and deletes none.
RenderSummary Render(const RenderOptions& options, const std::function<void(const RenderProgress&)>& progress = {});

}  // namespace ffglhost
