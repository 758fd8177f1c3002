// The lines of "perf.log": one per monitor window, appended to the file in the
// chosen KivFX folder.
#pragma once
#include <ctime>
#include <string>

namespace kivfx {

// What a window measured, as the line reports it.
struct PerfLine {
  std::string timeOfDay;  // "%Y-%m-%d %H:%M:%S", local time
  std::string name;       // the plug-in's registered name (cut at 16 characters)
  int width = 0, height = 0;
  float scale = 1.0f;  // render scale, 1 = full size
  double fps = 0.0;
  double gpuAverage = -1.0;  // ms; -1 when no GPU sample came back
  double gpuMax = 0.0;
  double cpuAverage = 0.0;
  double cpuMax = 0.0;
};

// One line with fixed columns, so that the lines of every size and instance
// stay aligned, e.g.
// "2026-12-13 21:05:09  Kiv Lumivane       1920x1080  scale 100%   60.0 fps  gpu   1.23 ms (max   2.50)  cpu  0.40 ms
// (max  0.91)\n" (one line).
std::string FormatPerfLine(const PerfLine& line);

// `time` in local time as "%Y-%m-%d %H:%M:%S"; "" when it cannot be converted.
std::string TimeOfDay(std::time_t time);

// Appends `text` to folder + "perf.log" in one write; false when the file
// cannot be opened or written. Says nothing: the diagnostics fail silently.
bool AppendToPerfLog(const std::string& folder, const std::string& text);

}  // namespace kivfx
