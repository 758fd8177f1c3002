/*
 * Owns one framebuffer object that writes two equally sized targets at once. A move transfers the
 * framebuffer name and sizes and leaves the source empty. Create attaches both targets' textures
 * and turns on both draw buffers. Release deletes the name and zeroes the sizes.
 */
#include "framework/TwoTargetFramebuffer.h"

#include <utility>

#include "ffgl/DebugLabels.h"
#include "ffgl/ScopedBindings.h"

namespace kivfx {

// The moved-from object keeps framebuffer 0, so its own Release makes no GL call.
TwoTargetFramebuffer::TwoTargetFramebuffer(TwoTargetFramebuffer&& other) noexcept
    : framebuffer_(std::exchange(other.framebuffer_, 0)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

TwoTargetFramebuffer& TwoTargetFramebuffer::operator=(TwoTargetFramebuffer&& other) noexcept {
  if (this == &other) return *this;
  // This object's framebuffer is freed before it takes the other's, so the old name is not lost.
  Release();
  framebuffer_ = std::exchange(other.framebuffer_, 0);
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  return *this;
}

void TwoTargetFramebuffer::Label(const char* label) const {
  ffglex::LabelObject(GL_FRAMEBUFFER, framebuffer_, label);
}

bool TwoTargetFramebuffer::Create(const ffglex::FFGLFBO& first, const ffglex::FFGLFBO& second) {
  if (Exists() || !first.Exists() || !second.Exists()) return false;
  if (first.GetWidth() != second.GetWidth() || first.GetHeight() != second.GetHeight()) return false;

  glGenFramebuffers(1, &framebuffer_);
  // framebuffer_ was 0 here, since Exists() was false, so it stays 0 if no name was written.
  if (framebuffer_ == 0) return false;
  bool complete = false;
  {
    ffglex::ScopedFBOBinding bind(framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, first.GetTexture(), 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, second.GetTexture(), 0);
    // Fragment output 0 goes to the first texture and output 1 to the second.
    static const GLenum kBothAttachments[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, kBothAttachments);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  if (!complete) {
    // Deleting here leaves Exists() false, so Create may be called again.
    Release();
    return false;
  }
  // Sizes are set only on success; the two targets were checked equal above.
  width_ = first.GetWidth();
  height_ = first.GetHeight();
  return true;
}

void TwoTargetFramebuffer::Release() {
  if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
  framebuffer_ = 0;
  width_ = 0;
  height_ = 0;
}

}  // namespace kivfx
