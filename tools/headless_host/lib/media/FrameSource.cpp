/*
 * Supplies input frames through the FrameSource interface from one of three kinds of source. These
 * are the generated performer clip, a naturally sorted list of PNG files, and an ffmpeg child
 * process that decodes a video file or V4L2 camera into raw RGBA on its standard output.
 * OpenFrameSource picks the kind from the input text, in this order: empty or "clip", a /dev/video
 * path, a folder, glob or .png name, and otherwise a video. Callers pull frames with Next() until
 * it returns nothing; each source keeps its own read position.
 */
#include "media/FrameSource.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "system/HostError.h"
#include "system/HostPlatform.h"
#include "media/PerformerClip.h"
#include "media/PngFile.h"
#include "system/Process.h"

namespace ffglhost {

namespace fs = std::filesystem;

namespace {

class ClipSource : public FrameSource {
 public:
  ClipSource(int width, int height, double fps) : clip_(width, height, fps), width_(width), height_(height) {}
  // Never returns nothing: each call asks the clip for the next index.
  std::optional<Image> Next() override { return clip_.Frame(next_++); }
  int width() const override { return width_; }
  int height() const override { return height_; }
  int length() const override { return clip_.frameCount(); }
  std::string describe() const override { return "the built-in performer clip"; }

 private:
  PerformerClip clip_;
  int width_, height_;
  int next_ = 0;
};

class PngSequenceSource : public FrameSource {
 public:
  PngSequenceSource(std::vector<std::string> files, std::string origin)
      : files_(std::move(files)), origin_(std::move(origin)), first_(ReadPng(files_.front())) {}
  std::optional<Image> Next() override {
    if (next_ >= files_.size()) return std::nullopt;
    // Index 0 reuses the picture read at construction instead of decoding the file again.
    Image image = next_ == 0 ? first_ : ReadPng(files_[next_]);
    if (image.width != first_.width || image.height != first_.height)
      throw HostError(files_[next_] + " is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                      " but " + files_.front() + " is " + std::to_string(first_.width) + "x" +
                      std::to_string(first_.height) + "; every PNG of a sequence must have the same size");
    // The position advances only after the size check, so a throw leaves next_ on the file that
    // failed.
    ++next_;
    return image;
  }
  int width() const override { return first_.width; }
  int height() const override { return first_.height; }
  int length() const override { return static_cast<int>(files_.size()); }
  std::string describe() const override {
    return std::to_string(files_.size()) + " PNG file" + (files_.size() == 1 ? "" : "s") + " from " + origin_;
  }

 private:
  std::vector<std::string> files_;
  std::string origin_;
  Image first_;
  size_t next_ = 0;
};

// A video file, or a V4L2 camera (`camera`): both decoded by ffmpeg.
class VideoSource : public FrameSource {
 public:
  VideoSource(const std::string& ffmpeg, const std::string& path, bool camera, int width, int height, double fps)
      : path_(path), camera_(camera), width_(width), height_(height) {
    char rate[32];
    // %g prints 30 as "30" and 29.97 as "29.97".
    std::snprintf(rate, sizeof rate, "%g", fps);
    const std::string size = std::to_string(width) + ":" + std::to_string(height);
    // Fit inside the frame keeping the aspect ratio; borders stay transparent.
    const std::string filter = "format=rgba,scale=" + size + ":force_original_aspect_ratio=decrease,pad=" + size +
                               ":(ow-iw)/2:(oh-ih)/2:color=black@0";
    ProcessOptions options;
    options.pipeStdout = true;
    std::vector<std::string> arguments{"-hide_banner", "-loglevel", "error", "-nostdin"};
    if (camera)  // the V4L2 demuxer takes the device path as it is
      arguments.insert(arguments.end(), {"-f", "v4l2", "-i", path});
    else
      arguments.insert(arguments.end(), {"-i", FfmpegFilePath(path)});
    // Each frame arrives on stdout as exactly width × height × 4 bytes, which is the size Next()
    // reads per frame.
    arguments.insert(arguments.end(), {"-vf", filter, "-r", rate, "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
    decoder_ = std::make_unique<ChildProcess>(ffmpeg, arguments, options);
  }
  std::optional<Image> Next() override {
    if (ended_) return std::nullopt;
    Image image(width_, height_);
    // A short read ends the stream. ended_ stops further reads, and the exit status is collected
    // once.
    if (!decoder_->ReadExactly(image.rgba.data(), image.rgba.size())) {
      ended_ = true;
      const int status = decoder_->Wait();
      // A nonzero exit is an error only before the first frame; after frames it is simply the end.
      // A camera that exits cleanly with no frame is also an error.
      if (status != 0 && frames_ == 0)
        throw HostError((camera_ ? "cannot open the camera " + path_ + " through ffmpeg"
                                 : "ffmpeg could not decode " + path_) +
                        " (exit code " + std::to_string(status) + ")");
      if (camera_ && frames_ == 0) throw HostError("the camera " + path_ + " gave no picture");
      return std::nullopt;
    }
    ++frames_;
    // Converts the frame to premultiplied alpha, the form the other sources deliver.
    Premultiply(image.rgba);
    return image;
  }
  int width() const override { return width_; }
  int height() const override { return height_; }
  // 0 because the frame count is not known ahead.
  int length() const override { return 0; }
  std::string describe() const override {
    return (camera_ ? "the camera " : "the video ") + path_ + " (decoded by ffmpeg)";
  }

 private:
  std::string path_;
  bool camera_;
  int width_, height_;
  std::unique_ptr<ChildProcess> decoder_;
  bool ended_ = false;
  int frames_ = 0;
};

// "frame2.png" before "frame10.png": runs of digits compare by value.
bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      size_t iEnd = i, jEnd = j;
      while (iEnd < a.size() && std::isdigit(static_cast<unsigned char>(a[iEnd]))) ++iEnd;
      while (jEnd < b.size() && std::isdigit(static_cast<unsigned char>(b[jEnd]))) ++jEnd;
      // Leading zeros are stripped, and the digit runs are compared first by length and then by
      // text. So "2" comes before "10", and "007" equals "7", so the comparison goes on past the
      // run.
      std::string x = a.substr(i, iEnd - i), y = b.substr(j, jEnd - j);
      x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
      y.erase(0, std::min(y.find_first_not_of('0'), y.size()));
      if (x.size() != y.size()) return x.size() < y.size();
      if (x != y) return x < y;
      i = iEnd;
      j = jEnd;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // When one name runs out first, the shorter remainder comes first. If both are used up, plain
  // comparison breaks the tie, so "frame07" and "frame7" still have a strict order ("frame07"
  // first).
  return a.size() - i < b.size() - j || (a.size() - i == b.size() - j && a < b);
}

bool IsPngName(const fs::path& path) {
  // The extension is lower-cased, so ".PNG" also counts.
  std::string extension = path.extension().u8string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".png";
}

bool HasGlobCharacters(const std::string& text) { return text.find_first_of("*?[") != std::string::npos; }

}  // namespace

std::unique_ptr<FrameSource> OpenPerformerClip(int width, int height, double fps) {
  return std::make_unique<ClipSource>(width, height, fps);
}

std::unique_ptr<FrameSource> OpenPngSequence(const std::string& input) {
  std::vector<std::string> files;
  std::error_code error;
  if (fs::is_directory(fs::u8path(input), error)) {
    // Only regular .png files directly in the folder are taken, without recursion. With error_code
    // overloads a failed listing does not throw; it leaves the list empty and gives the "no PNG
    // files" error.
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(input), error))
      if (entry.is_regular_file() && IsPngName(entry.path())) files.push_back(entry.path().u8string());
    if (files.empty()) throw HostError("no PNG files in " + input + " (expected a folder of *.png frames)");
  } else if (HasGlobCharacters(input)) {
    files = os::MatchingFiles(input);
    if (files.empty()) throw HostError("no file matches " + input);
  } else {
    // A single named file is taken as it is; ReadPng decides whether it is a PNG.
    if (!fs::is_regular_file(fs::u8path(input), error)) throw HostError("input not found: " + input);
    files.push_back(input);
  }
  // The files are sorted here, whatever order the folder or glob returned them in.
  std::sort(files.begin(), files.end(), NaturalLess);
  return std::make_unique<PngSequenceSource>(std::move(files), input);
}

std::unique_ptr<FrameSource> OpenVideo(const std::string& path, int width, int height, double fps) {
  std::error_code error;
  if (!fs::is_regular_file(fs::u8path(path), error)) throw HostError("input not found: " + path);
  // An empty result means ffmpeg was not found.
  const std::string ffmpeg = FindExecutable("ffmpeg");
  if (ffmpeg.empty())
    throw HostError(MissingToolMessage("ffmpeg", "read video files") +
                    ", or give a folder of PNG frames or 'clip' with --input");
  return std::make_unique<VideoSource>(ffmpeg, path, false, width, height, fps);
}

// rfind with position 0 matches only at the start of the text.
bool IsCameraDevice(const std::string& input) { return input.rfind("/dev/video", 0) == 0; }

std::unique_ptr<FrameSource> OpenCamera(const std::string& device, int width, int height, double fps) {
  std::error_code error;
  // exists() rather than is_regular_file(), because a device node is not a regular file.
  if (!fs::exists(fs::u8path(device), error)) throw HostError("camera not found: " + device + " (no such device)");
  const std::string ffmpeg = FindExecutable("ffmpeg");
  if (ffmpeg.empty()) throw HostError(MissingToolMessage("ffmpeg", "read a camera") + ", or give a video, a folder of PNG frames or 'clip' with --input");
  return std::make_unique<VideoSource>(ffmpeg, device, true, width, height, fps);
}

std::unique_ptr<FrameSource> OpenFrameSource(const SourceRequest& request) {
  // A size of 0 or less falls back to the clip's default size.
  const int width = request.width > 0 ? request.width : PerformerClip::kDefaultWidth;
  const int height = request.height > 0 ? request.height : PerformerClip::kDefaultHeight;
  if (request.input.empty() || request.input == "clip") return OpenPerformerClip(width, height, request.fps);
  if (IsCameraDevice(request.input)) return OpenCamera(request.input, width, height, request.fps);
  std::error_code error;
  const fs::path path = fs::u8path(request.input);
  // Any other input, including a path that does not exist, goes to OpenVideo, which reports it as
  // not found.
  if (fs::is_directory(path, error) || HasGlobCharacters(request.input) || IsPngName(path))
    return OpenPngSequence(request.input);
  return OpenVideo(request.input, width, height, request.fps);
}

}  // namespace ffglhost
