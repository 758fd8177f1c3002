/*
 * Builds a framebuffer that takes four same-sized textures as colour attachments 0 to 3 with all
 * four draw buffers on, and frees it again. Create checks the targets, attaches them under a
 * scoped binding and keeps the result only if complete. Moves hand over the GL name and size and
 * leave the source empty.
 */
#include "framework/FourTargetFramebuffer.h"

#include <utility>

#include "ffgl/DebugLabels.h"
#include "ffgl/ScopedBindings.h"

namespace kivfx {

FourTargetFramebuffer::FourTargetFramebuffer(FourTargetFramebuffer&& other) noexcept
    : framebuffer_(std::exchange(other.framebuffer_, 0)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

FourTargetFramebuffer& FourTargetFramebuffer::operator=(FourTargetFramebuffer&& other) noexcept {
  // Without this, Release would delete the framebuffer that is about to be taken from itself.
  if (this == &other) return *this;
  Release();
  framebuffer_ = std::exchange(other.framebuffer_, 0);
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  return *this;
}

void FourTargetFramebuffer::Label(const char* label) const { ffglex::LabelObject(GL_FRAMEBUFFER, framebuffer_, label); }

bool FourTargetFramebuffer::Create(const ffglex::FFGLFBO (&targets)[kTargets]) {
  // Refusing here keeps an existing name from being overwritten and leaked.
  if (Exists()) return false;
  for (const ffglex::FFGLFBO& target : targets)
    if (!target.Exists() || target.GetWidth() != targets[0].GetWidth() || target.GetHeight() != targets[0].GetHeight())
      return false;

  glGenFramebuffers(1, &framebuffer_);
  if (framebuffer_ == 0) return false;
  bool complete = false;
  {
    ffglex::ScopedFBOBinding bind(framebuffer_);
    static const GLenum kAttachments[kTargets] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                                  GL_COLOR_ATTACHMENT3};
    for (int k = 0; k < kTargets; ++k)
      glFramebufferTexture2D(GL_FRAMEBUFFER, kAttachments[k], GL_TEXTURE_2D, targets[k].GetTexture(), 0);
    glDrawBuffers(kTargets, kAttachments);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  // An incomplete framebuffer is deleted at once, so a failed Create leaves nothing allocated.
  if (!complete) {
    Release();
    return false;
  }
  // The size is recorded only on success; until then it stays 0.
  width_ = targets[0].GetWidth();
  height_ = targets[0].GetHeight();
  return true;
}

void FourTargetFramebuffer::Release() {
  if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
  framebuffer_ = 0;
  width_ = 0;
  height_ = 0;
}

}  // namespace kivfx
