// The frames of a render over an opaque background, as the encoders of the
// GIF and the video read them: in a temporary folder of this run, removed
// with everything in it when the object goes. The frame files of the render
// keep their alpha; these copies are only for the encoders.
#pragma once
#include <filesystem>
#include <string>

#include "media/Background.h"
#include "media/Image.h"

namespace ffglhost {

class VideoFrames {
 public:
  // Throws HostError when no temporary folder can be made.
  explicit VideoFrames(Colour background);
  ~VideoFrames();
  VideoFrames(const VideoFrames&) = delete;
  VideoFrames& operator=(const VideoFrames&) = delete;

  // Writes a premultiplied picture, composited over the background, as
  // `name` in the folder.
  void Add(const std::string& name, const Image& picture);
  std::string folder() const { return folder_.u8string(); }

 private:
  Colour background_;
  std::filesystem::path folder_;
};

}  // namespace ffglhost
