#include "media/VideoEncoder.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "system/HostError.h"
#include "system/Process.h"

namespace ffglhost {

namespace {

// Runs ffmpeg on the numbered frames of `folder` with the output arguments
// `encode` and the output file last; `what` names the result in notes.
EncodedVideo EncodeFrames(const std::string& what, const std::string& folder, const std::string& frameName, int frames,
                          double fps, const std::vector<std::string>& encode, const std::string& outPath) {
  EncodedVideo result;
  const std::string ffmpeg = FindExecutable("ffmpeg");
  if (ffmpeg.empty()) {
    result.note = "no " + what + ": " +
                  MissingToolMessage("ffmpeg", "get " + std::filesystem::u8path(outPath).filename().u8string());
    return result;
  }
  char rate[32];
  std::snprintf(rate, sizeof rate, "%g", fps);
  // The image sequence reader reads "%" as the start of a number pattern; a
  // "%" in the folder's name must be doubled.
  std::string pattern;
  for (char c : (std::filesystem::u8path(folder) / "").u8string()) pattern += c == '%' ? std::string("%%") : std::string(1, c);
  pattern += frameName;
  std::vector<std::string> arguments = {"-hide_banner", "-loglevel", "error",  "-nostdin",
                                        "-y",           "-framerate", rate,    "-start_number",
                                        "0",            "-i",         FfmpegFilePath(pattern), "-frames:v",
                                        std::to_string(frames)};
  arguments.insert(arguments.end(), encode.begin(), encode.end());
  arguments.push_back(FfmpegFilePath(outPath));
  try {
    const int status = RunProcess(ffmpeg, arguments);
    if (status != 0) {
      result.note = "no " + what + ": ffmpeg failed (exit code " + std::to_string(status) + ")";
      return result;
    }
  } catch (const HostError& error) {
    result.note = "no " + what + ": " + error.what();
    return result;
  }
  result.written = true;
  return result;
}

}  // namespace

EncodedVideo WriteGifPreview(const std::string& folder, const std::string& frameName, int frames, double fps,
                             const std::string& gifPath) {
  // At most 480 pixels wide; one palette made for the whole clip.
  const std::string filter = "scale='min(480,iw)':-1:flags=lanczos,split[a][b];[a]palettegen[p];[b][p]paletteuse";
  return EncodeFrames("preview", folder, frameName, frames, fps, {"-vf", filter, "-loop", "0"}, gifPath);
}

EncodedVideo WriteMp4Video(const std::string& folder, const std::string& frameName, int frames, double fps,
                           const std::string& mp4Path) {
  char rate[32];
  std::snprintf(rate, sizeof rate, "%g", fps);
  return EncodeFrames("video", folder, frameName, frames, fps,
                      {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2:0:0:black", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                       "-r", rate, "-movflags", "+faststart"},
                      mp4Path);
}

}  // namespace ffglhost
