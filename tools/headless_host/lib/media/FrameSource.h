// Where the input pictures come from: the built-in performer clip, a sequence
// of PNG files, or a video file or V4L2 camera decoded by ffmpeg. All give premultiplied
// frames of one fixed size.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "media/Image.h"

namespace ffglhost {

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // The next picture, or nothing when a finite source has ended.
  virtual std::optional<Image> Next() = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Frames in one pass through the source (a loop for the clip), or 0 when
  // not known ahead (video).
  virtual int length() const = 0;
  // One line for the summary, e.g. "the built-in performer clip".
  virtual std::string describe() const = 0;
};

struct SourceRequest {
  std::string input = "clip";  // "clip", a folder, a glob, a .png file, a video file or /dev/videoN
  int width = 0, height = 0;   // 0: the source's own size (640x360 for clip and video)
  double fps = 30.0;
};

// Opens the source `request.input` names. Throws HostError when it is missing,
// holds no PNG file, or is a video while ffmpeg is not installed.
std::unique_ptr<FrameSource> OpenFrameSource(const SourceRequest& request);

// The built-in clip at a given size (loops forever).
std::unique_ptr<FrameSource> OpenPerformerClip(int width, int height, double fps);
// The PNG files named by a folder, a glob or one file, in natural order (frame2
// before frame10). Ends after the last file. Every file must have one size.
std::unique_ptr<FrameSource> OpenPngSequence(const std::string& input);
// A video decoded to RGBA by ffmpeg at `fps`, fitted into width x height with
// transparent borders. Throws HostError when ffmpeg is not installed.
std::unique_ptr<FrameSource> OpenVideo(const std::string& path, int width, int height, double fps);
// Whether an input names a V4L2 camera ("/dev/video0").
bool IsCameraDevice(const std::string& input);
// A V4L2 camera through ffmpeg, fitted like a video; endless. Throws HostError
// when the device does not exist or ffmpeg is not installed; a camera that
// cannot be opened fails at the first Next().
std::unique_ptr<FrameSource> OpenCamera(const std::string& device, int width, int height, double fps);

}  // namespace ffglhost
