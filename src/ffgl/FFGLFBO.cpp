#include "ffgl/FFGLFBO.h"

#include <utility>

#include "ffgl/DebugLabels.h"
#include "ffgl/ScopedBindings.h"

namespace ffglex {

namespace {

bool IsTargetFormat(GLenum internalFormat) {
  return internalFormat == GL_RGBA8 || internalFormat == GL_RGBA16F || internalFormat == GL_RGBA32F;
}

// Creation must not disturb a pass that is binding its inputs, so the texture
// on the active unit is put back as it was rather than to 0.
class RestoredTextureBinding {
 public:
  RestoredTextureBinding() { glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_); }
  ~RestoredTextureBinding() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_)); }
  RestoredTextureBinding(const RestoredTextureBinding&) = delete;
  RestoredTextureBinding& operator=(const RestoredTextureBinding&) = delete;

 private:
  GLint previous_ = 0;
};

// Takes the GL errors pending now (at most a few: each call raises one) and
// tells whether one was GL_OUT_OF_MEMORY.
bool TakeOutOfMemory() {
  bool outOfMemory = false;
  for (int i = 0; i < 8; ++i) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) break;
    outOfMemory = outOfMemory || error == GL_OUT_OF_MEMORY;
  }
  return outOfMemory;
}

}  // namespace

FFGLFBO::FFGLFBO(FFGLFBO&& other) noexcept
    : framebuffer_(std::exchange(other.framebuffer_, 0)),
      texture_(std::exchange(other.texture_, 0)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      internalFormat_(std::exchange(other.internalFormat_, 0)) {}

FFGLFBO& FFGLFBO::operator=(FFGLFBO&& other) noexcept {
  if (this == &other) return *this;
  Release();
  framebuffer_ = std::exchange(other.framebuffer_, 0);
  texture_ = std::exchange(other.texture_, 0);
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  internalFormat_ = std::exchange(other.internalFormat_, 0);
  return *this;
}

void FFGLFBO::Label(const char* label) const {
  LabelObject(GL_FRAMEBUFFER, framebuffer_, label);
  LabelObject(GL_TEXTURE, texture_, label);
}

bool FFGLFBO::Create(GLsizei width, GLsizei height, GLenum internalFormat) {
  if (Exists() || texture_ != 0) return false;
  if (!IsTargetFormat(internalFormat) || width < 1 || height < 1) return false;
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (width > maxSize || height > maxSize) return false;

  bool complete = false;
  {
    RestoredTextureBinding restoreTexture;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    const GLenum componentType = internalFormat == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, GL_RGBA, componentType,
                 nullptr);
    // A driver out of video memory raises GL_OUT_OF_MEMORY and makes no
    // storage: the error is taken here, never left to the host, and the
    // target is not made.
    const bool outOfMemory = TakeOutOfMemory();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenFramebuffers(1, &framebuffer_);
    if (framebuffer_ != 0 && !outOfMemory) {
      ScopedFBOBinding bind(framebuffer_);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
      complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
  }
  if (!complete) {
    Release();
    return false;
  }
  width_ = width;
  height_ = height;
  internalFormat_ = internalFormat;
  return true;
}

void FFGLFBO::Release() {
  if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
  if (texture_ != 0) glDeleteTextures(1, &texture_);
  framebuffer_ = 0;
  texture_ = 0;
  width_ = 0;
  height_ = 0;
  internalFormat_ = 0;
}

FFGLTextureStruct FFGLFBO::GetTextureInfo() const {
  const auto w = static_cast<uint32_t>(width_);
  const auto h = static_cast<uint32_t>(height_);
  return FFGLTextureStruct{w, h, w, h, texture_};
}

}  // namespace ffglex
