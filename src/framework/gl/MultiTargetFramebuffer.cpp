/*
 * Builds and owns one framebuffer whose colour attachments are the textures of up to kMaxTargets
 * same-sized FFGLFBO targets, with every attachment on as a draw buffer. A move hands the GL name
 * over and leaves the source empty, and Release is the only path that deletes it.
 */
#include "framework/gl/MultiTargetFramebuffer.h"

#include <utility>

#include "ffgl/DebugLabels.h"
#include "ffgl/ScopedBindings.h"

namespace kivfx {

MultiTargetFramebuffer::MultiTargetFramebuffer(MultiTargetFramebuffer&& other) noexcept
    : framebuffer_(std::exchange(other.framebuffer_, 0)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

MultiTargetFramebuffer& MultiTargetFramebuffer::operator=(MultiTargetFramebuffer&& other) noexcept {
  // A self-move returns early; otherwise Release would delete the name about to be taken.
  if (this == &other) return *this;
  Release();
  framebuffer_ = std::exchange(other.framebuffer_, 0);
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  return *this;
}

void MultiTargetFramebuffer::Label(const char* label) const {
  ffglex::LabelObject(GL_FRAMEBUFFER, framebuffer_, label);
}

bool MultiTargetFramebuffer::Create(std::initializer_list<const ffglex::FFGLFBO*> targets) {
  const GLuint count = static_cast<GLuint>(targets.size());
  if (Exists() || count == 0 || count > kMaxTargets) return false;
  const ffglex::FFGLFBO& first = **targets.begin();
  // Every target, the first included, is checked before any GL object is made, so a failure
  // allocates nothing.
  for (const ffglex::FFGLFBO* target : targets)
    if (!target->Exists() || target->GetWidth() != first.GetWidth() || target->GetHeight() != first.GetHeight())
      return false;

  glGenFramebuffers(1, &framebuffer_);
  if (framebuffer_ == 0) return false;
  bool complete = false;
  {
    // The scoped binding puts the previous framebuffer back when this block ends, before the
    // status is acted on.
    ffglex::ScopedFBOBinding bind(framebuffer_);
    GLenum attachments[kMaxTargets];
    GLuint k = 0;
    for (const ffglex::FFGLFBO* target : targets) {
      // Target k goes to GL_COLOR_ATTACHMENT0 + k and to draw buffer k, so the order of the list
      // decides which output writes which target.
      attachments[k] = GL_COLOR_ATTACHMENT0 + k;
      glFramebufferTexture2D(GL_FRAMEBUFFER, attachments[k], GL_TEXTURE_2D, target->GetTexture(), 0);
      ++k;
    }
    glDrawBuffers(count, attachments);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  if (!complete) {
    // An incomplete framebuffer is deleted at once, and its size stays 0.
    Release();
    return false;
  }
  width_ = first.GetWidth();
  height_ = first.GetHeight();
  return true;
}

void MultiTargetFramebuffer::Release() {
  if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
  framebuffer_ = 0;
  width_ = 0;
  height_ = 0;
}

}  // namespace kivfx
