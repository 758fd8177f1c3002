/*
 * Builds the offscreen target: an RGBA8 texture holding the picture, optional multisampled colour
 * and depth-stencil renderbuffers, and three framebuffers. framebuffer_ and otherFramebuffer_
 * share one colour attachment. Reads go through resolved_, which always shows the texture, after a
 * blit when the target is multisampled. Read and Pixels bind framebuffer_ in a scoped binding
 * first, so the bindings Resolved leaves are undone on return.
 */
#include "host/HostTarget.h"

#include <initializer_list>

#include "system/HostError.h"

namespace ffglhost {

namespace {

// With samples 0 this allocates single-sampled storage, which is how depth-stencil is made without
// multisampling. Renderbuffer 0 is left bound.
void Storage(GLRenderbuffer& renderbuffer, int samples, GLenum format, int width, int height) {
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer.id());
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

}  // namespace

HostTarget::HostTarget(int width, int height, HostFramebufferKind kind)
    : width_(width), height_(height), kind_(kind) {
  if (width <= 0 || height <= 0) throw HostError("the output size must not be zero");
  {
    RestoringTextureBinding texture(0, colour_.id());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  if (kind.samples > 0) Storage(samples_.emplace(), kind.samples, GL_RGBA8, width, height);
  // Depth-stencil takes the colour's sample count, because attachments with differing counts leave
  // the framebuffer incomplete.
  if (kind.depthStencil) Storage(depthStencil_.emplace(), kind.samples, GL_DEPTH24_STENCIL8, width, height);
  const auto fail = [&] {
    // E.g. "cannot create a 640x480 host framebuffer of 4 samples with depth and stencil".
    throw HostError("cannot create a " + std::to_string(width) + "x" + std::to_string(height) + " host framebuffer" +
                    (kind.samples > 0 ? " of " + std::to_string(kind.samples) + " samples" : std::string()) +
                    (kind.depthStencil ? " with depth and stencil" : ""));
  };
  for (GLuint framebuffer : {framebuffer_.id(), otherFramebuffer_.id()}) {
    ScopedFramebufferBinding bound(framebuffer);
    if (samples_)
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, samples_->id());
    else
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_.id(), 0);
    // Only the main framebuffer gets depth and stencil; the other one carries colour alone.
    if (depthStencil_ && framebuffer == framebuffer_.id())
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_->id());
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) fail();
  }
  ScopedFramebufferBinding bound(resolved_.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_.id(), 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) fail();
}

GLuint HostTarget::Resolved() const {
  if (samples_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.id());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_.id());
    // A multisample resolve needs equal source and destination rectangles and GL_NEAREST.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  // Without samples, resolved_ and framebuffer_ both show colour_, so no blit is needed.
  glBindFramebuffer(GL_FRAMEBUFFER, resolved_.id());
  return resolved_.id();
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
  const float transparent[4] = {0, 0, 0, 0};
  Fill(transparent);
}

void HostTarget::Fill(const float colour[4]) {
  ScopedFramebufferBinding bound(framebuffer_.id());
  glClearBufferfv(GL_COLOR, 0, colour);
  if (depthStencil_) glClearBufferfi(GL_DEPTH_STENCIL, 0, 1.0f, 0);
}

std::vector<float> HostTarget::Pixels() const {
  // The size is computed in size_t before multiplying; e.g. 2x2 gives 16 floats, and GL turns each
  // 8-bit channel into a value from 0 to 1.
  std::vector<float> texels(static_cast<size_t>(width_) * height_ * 4);
  ScopedFramebufferBinding bound(framebuffer_.id());
  Resolved();
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_FLOAT, texels.data());
  return texels;
}

Image HostTarget::Read() const {
  Image bottomUp(width_, height_);
  ScopedFramebufferBinding bound(framebuffer_.id());
  Resolved();
  // Alignment 1 reads rows tightly packed. It is then set to 4, the GL default, not to the value
  // it had before.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.rgba.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  return FlipRows(bottomUp);
}

}  // namespace ffglhost
