// The host's own framebuffer: the picture the plug-in draws into. A headless
// context has no default framebuffer, so the host renders here and reads back.
#pragma once
#include "host/DefaultState.h"
#include "host/FFGLABI.h"
#include "host/GLObjects.h"
#include "media/Image.h"

namespace ffglhost {

class HostTarget {
 public:
  // An RGBA8 colour texture of this size in a framebuffer. Throws HostError
  // when the framebuffer is not complete.
  HostTarget(int width, int height);

  GLuint framebuffer() const { return framebuffer_.id(); }
  int width() const { return width_; }
  int height() const { return height_; }
  // The default state with this framebuffer bound and a full-size viewport;
  // the other framebuffer is the second one onto the same picture.
  HostBindings bindings() const;
  FFGLViewportStruct viewport() const;

  // Transparent black everywhere.
  void Clear();
  // The picture, top row first, premultiplied (as the plug-in drew it).
  Image Read() const;

 private:
  int width_, height_;
  GLTexture colour_;
  GLFramebuffer framebuffer_;
  // A second framebuffer onto the same picture: what a host that draws into
  // one framebuffer may keep bound for reading.
  GLFramebuffer otherFramebuffer_;
};

}  // namespace ffglhost
