#include "Preview.h"

#include <cstdio>
#include <filesystem>

#include "HostError.h"
#include "Process.h"

namespace ffglhost {

PreviewResult WriteGifPreview(const std::string& folder, const std::string& frameName, int frames, double fps,
                              const std::string& gifPath) {
  PreviewResult result;
  const std::string ffmpeg = FindExecutable("ffmpeg");
  if (ffmpeg.empty()) {
    result.note = "no preview: " + MissingToolMessage("ffmpeg", "get " + std::filesystem::path(gifPath).filename().string());
    return result;
  }
  char rate[32];
  std::snprintf(rate, sizeof rate, "%g", fps);
  // At most 480 pixels wide; one palette made for the whole clip, with a
  // transparent entry so that a cut-out figure stays cut out.
  const std::string filter =
      "scale='min(480,iw)':-1:flags=lanczos,split[a][b];[a]palettegen=reserve_transparent=1[p];[b][p]paletteuse";
  // The image sequence reader reads "%" as the start of a number pattern; a
  // "%" in the folder's name must be doubled.
  std::string pattern;
  for (char c : (std::filesystem::path(folder) / "").string()) pattern += c == '%' ? std::string("%%") : std::string(1, c);
  pattern += frameName;
  try {
    const int status = RunProcess(ffmpeg, {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-framerate", rate,
                                           "-start_number", "0", "-i", FfmpegFilePath(pattern), "-frames:v",
                                           std::to_string(frames), "-vf", filter, "-loop", "0",
                                           FfmpegFilePath(gifPath)});
    if (status != 0) {
      result.note = "no preview: ffmpeg failed (exit code " + std::to_string(status) + ")";
      return result;
    }
  } catch (const HostError& error) {
    result.note = std::string("no preview: ") + error.what();
    return result;
  }
  result.written = true;
  return result;
}

}  // namespace ffglhost
