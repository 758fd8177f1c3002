// The preview's input: a frame source that loops (clip, PNG sequence, video)
// or runs on (camera), moved forward to the frame the clock asks for.
#pragma once
#include <memory>
#include <string>

#include "media/FrameSource.h"
#include "media/Image.h"

namespace ffglhost::preview {

class LiveInput {
 public:
  // Opens the source and reads its first picture, so that a file that is not
  // a video or a camera that cannot be opened fail here. Throws HostError.
  explicit LiveInput(const SourceRequest& request);

  const Image& picture() const { return picture_; }
  const std::string& description() const { return description_; }
  long frame() const { return frame_; }

  // Moves on to source frame `frame` (counted since the start, across loops),
  // reading and dropping the frames between, but at most a few per call so
  // that a slow plug-in does not stall the window. Returns whether the picture
  // changed. Throws HostError when the source fails (the picture stays).
  bool AdvanceTo(long frame);

 private:
  Image ReadNext();

  SourceRequest request_;
  std::unique_ptr<FrameSource> source_;
  std::string description_;
  Image picture_;
  long frame_ = 0;
};

}  // namespace ffglhost::preview
