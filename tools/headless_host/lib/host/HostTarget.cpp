#include "host/HostTarget.h"

#include <initializer_list>

#include "system/HostError.h"

namespace ffglhost {

HostTarget::HostTarget(int width, int height) : width_(width), height_(height) {
  if (width <= 0 || height <= 0) throw HostError("the output size must not be zero");
  {
    RestoringTextureBinding texture(0, colour_.id());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  for (GLuint framebuffer : {framebuffer_.id(), otherFramebuffer_.id()}) {
    ScopedFramebufferBinding bound(framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_.id(), 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      throw HostError("cannot create a " + std::to_string(width) + "x" + std::to_string(height) + " host framebuffer");
  }
}

HostBindings HostTarget::bindings() const {
  HostBindings bindings;
  bindings.drawFramebuffer = bindings.readFramebuffer = framebuffer_.id();
  bindings.otherFramebuffer = otherFramebuffer_.id();
  bindings.viewport[2] = width_;
  bindings.viewport[3] = height_;
  return bindings;
}

FFGLViewportStruct HostTarget::viewport() const {
  return {0, 0, static_cast<uint32_t>(width_), static_cast<uint32_t>(height_)};
}

void HostTarget::Clear() {
  ScopedFramebufferBinding bound(framebuffer_.id());
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
}

Image HostTarget::Read() const {
  Image bottomUp(width_, height_);
  ScopedFramebufferBinding bound(framebuffer_.id());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.rgba.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  return FlipRows(bottomUp);
}

}  // namespace ffglhost
