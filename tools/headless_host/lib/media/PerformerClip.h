// The built-in input: a figure walking to and fro on a fully transparent
// background, as an alpha keyer would cut a performer out. Head, striped
// torso, arms and legs that swing; soft anti-aliased edges; premultiplied.
// Every frame is a pure function of its index, and the clip loops seamlessly.
#pragma once
#include "media/Image.h"

namespace ffglhost {

class PerformerClip {
 public:
  static constexpr int kDefaultWidth = 640;
  static constexpr int kDefaultHeight = 360;
  static constexpr double kDefaultFps = 30.0;
  static constexpr double kSeconds = 4.0;

  PerformerClip(int width = kDefaultWidth, int height = kDefaultHeight, double fps = kDefaultFps);

  // Frames in one loop of the clip at this frame rate.
  int frameCount() const { return frameCount_; }
  // Frame `index` (wrapped into the loop).
  Image Frame(int index) const;

 private:
  int width_, height_;
  double fps_;
  int frameCount_;
};

}  // namespace ffglhost
