// An animated preview and a video of a render, made by ffmpeg from opaque
// frame PNGs (the frames composited over a background: see VideoFrames).
#pragma once
#include <string>

namespace ffglhost {

struct EncodedVideo {
  bool written = false;
  std::string note;  // why there is none, when there is none
};

// Writes `gifPath` from the first `frames` files of `folder` named by the
// printf pattern `frameName` (e.g. "frame_%05d.png", numbered from 0) at `fps`.
// No ffmpeg, or ffmpeg failing, gives a note and no file; never an error.
EncodedVideo WriteGifPreview(const std::string& folder, const std::string& frameName, int frames, double fps,
                             const std::string& gifPath);

// Writes `mp4Path` from the same frames: H.264 in yuv420p at `fps`, which
// every player and editor reads; odd sizes are padded to even ones (the
// chroma planes need them). No ffmpeg, or
// ffmpeg failing, gives a note and no file; never an error.
EncodedVideo WriteMp4Video(const std::string& folder, const std::string& frameName, int frames, double fps,
                           const std::string& mp4Path);

}  // namespace ffglhost
