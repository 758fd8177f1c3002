// The input picture as the host hands it to the plug-in: a 2D RGBA8 texture
// whose hardware size may exceed the picture (as with power-of-two textures);
// the picture sits in the bottom-left corner, bottom row first.
#pragma once
#include "host/FFGLABI.h"
#include "host/GLObjects.h"
#include "media/Image.h"

namespace ffglhost {

class InputTexture {
 public:
  // Hardware size 0 means the picture size. Throws HostError when a hardware
  // side is smaller than the picture or a size is zero.
  InputTexture(int width, int height, int hardwareWidth = 0, int hardwareHeight = 0);

  // Copies a premultiplied, top-row-first picture of exactly the picture size.
  void Upload(const Image& image);

  GLuint id() const { return texture_.id(); }
  int width() const { return width_; }
  int height() const { return height_; }
  int hardwareWidth() const { return hardwareWidth_; }
  int hardwareHeight() const { return hardwareHeight_; }
  // The record for the process call.
  FFGLTextureStruct record() const;

 private:
  int width_, height_, hardwareWidth_, hardwareHeight_;
  GLTexture texture_;
};

}  // namespace ffglhost
