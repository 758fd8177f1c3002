/*
 * Turns one monitor window's measurements into a fixed-column text line, stamps it with local time
 * and appends it to "perf.log" in a given folder. Each helper reports failure only by returning an
 * empty string or false.
 */
#include "framework/diagnostics/PerfLog.h"

#include <cstdio>

#include "platform/Platform.h"

namespace kivfx {

std::string FormatPerfLine(const PerfLine& line) {
  char text[512];
  const int length = std::snprintf(
      text, sizeof text,
      "%s  %-16s  %5dx%-5d scale %3.0f%%  %5.1f fps  gpu %6.2f ms (max %6.2f)  cpu %5.2f ms (max %5.2f)\n",
      line.timeOfDay.c_str(), line.name.substr(0, 16).c_str(), line.width, line.height,
      static_cast<double>(line.scale) * 100.0, line.fps, line.gpuAverage, line.gpuMax, line.cpuAverage, line.cpuMax);
  // snprintf returns a negative count only on an encoding error, and the line is then dropped as
  // empty.
  if (length < 0) return "";
  // A line longer than the buffer (absurd numbers) is cut but keeps its end.
  if (static_cast<size_t>(length) >= sizeof text) text[sizeof text - 2] = '\n';
  return text;
}

std::string TimeOfDay(std::time_t time) {
  std::tm local{};
  if (!platform::LocalTime(time, local)) return "";
  char text[32];
  return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) > 0 ? text : "";
}

bool AppendToPerfLog(const std::string& folder, const std::string& text) {
  std::FILE* file = platform::OpenFile(folder + "perf.log", "ab");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose runs even after a short write, so the handle is always closed, and true needs both the
  // full write and the close to succeed.
  return std::fclose(file) == 0 && written;
}

}  // namespace kivfx
