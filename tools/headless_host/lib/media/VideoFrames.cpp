#include "media/VideoFrames.h"

#include <random>

#include "system/HostError.h"
#include "media/PngFile.h"

namespace ffglhost {

namespace fs = std::filesystem;

namespace {

constexpr int kFolderAttempts = 100;

}  // namespace

VideoFrames::VideoFrames(Colour background) : background_(background) {
  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  std::random_device random;
  // create_directory is false for a folder that exists: only a folder made
  // here is ever used, and so removed.
  for (int attempt = 0; attempt < kFolderAttempts && folder_.empty(); ++attempt) {
    const fs::path candidate = temporary / ("ffglhost-video-" + std::to_string(random()));
    if (fs::create_directory(candidate, error)) folder_ = candidate;
  }
  if (folder_.empty())
    throw HostError("cannot make a temporary folder in " + temporary.u8string() + " for the video frames" +
                    (error ? ": " + error.message() : ""));
}

VideoFrames::~VideoFrames() {
  std::error_code error;
  fs::remove_all(folder_, error);
}

void VideoFrames::Add(const std::string& name, const Image& picture) {
  WritePng((folder_ / name).u8string(), OverBackground(picture, background_));
}

}  // namespace ffglhost
