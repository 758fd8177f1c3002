/*
 * Keeps the preview's current input picture and moves it forward by reading from a FrameSource,
 * reopening a file source when it runs out.
 */
#include "LiveInput.h"

#include "system/HostError.h"

namespace ffglhost::preview {

namespace {

// Frames dropped at most per call when the clock runs ahead of the plug-in.
constexpr long kMaxFramesPerAdvance = 4;

}  // namespace

LiveInput::LiveInput(const SourceRequest& request) : request_(request), source_(OpenFrameSource(request)) {
  description_ = source_->describe();
  picture_ = ReadNext();
}

// A camera that stops is an error; a file is reopened once, and a reopened file that gives nothing
// throws.
Image LiveInput::ReadNext() {
  if (std::optional<Image> picture = source_->Next()) return std::move(*picture);
  if (IsCameraDevice(request_.input)) throw HostError("the camera " + request_.input + " stopped sending pictures");
  source_ = OpenFrameSource(request_);  // files loop
  if (std::optional<Image> picture = source_->Next()) return std::move(*picture);
  throw HostError("the input gave no frame: " + description_);
}

// From frame 10 to 20 only 4 pictures are read, yet the frame becomes 20. If a read throws, the
// frame number and picture keep their last values.
bool LiveInput::AdvanceTo(long frame) {
  if (frame <= frame_) return false;
  const long steps = std::min(frame - frame_, kMaxFramesPerAdvance);
  for (long i = 0; i < steps; ++i) picture_ = ReadNext();
  frame_ = frame;
  return true;
}

}  // namespace ffglhost::preview
