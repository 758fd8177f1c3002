// A render target: a framebuffer with one 2D colour texture (GL_RGBA8,
// GL_RGBA16F or GL_RGBA32F) on colour attachment 0, linear filtering,
// clamp-to-edge. Passes bind GetGLID() as output and GetTexture() as input.
#pragma once
#include <GL/glew.h>

#include "ffgl/FFGLTypes.h"

namespace ffglex {

class FFGLFBO {
 public:
  FFGLFBO() = default;
  // Makes no GL call (see FFGLScreenQuad); Release() frees the GL objects.
  ~FFGLFBO() = default;
  FFGLFBO(const FFGLFBO&) = delete;
  FFGLFBO& operator=(const FFGLFBO&) = delete;
  FFGLFBO(FFGLFBO&& other) noexcept;
  // Releases this target's objects first (a GL call, so only with the
  // context current): the moved-from side is left empty, never holding names
  // that nobody would free.
  FFGLFBO& operator=(FFGLFBO&& other) noexcept;

  // True only for a complete framebuffer. Fails, leaving nothing allocated,
  // for a size below 1 or above the GL limit, another internal format, a
  // target that still exists, or an incomplete framebuffer. The texel
  // contents are undefined. Leaves the bindings as they were.
  bool Create(GLsizei width, GLsizei height, GLenum internalFormat);
  // Deletes the framebuffer and the texture; an empty target stays empty.
  void Release();
  // Names the framebuffer and the texture for GPU debuggers (see DebugLabels.h).
  void Label(const char* label) const;

  bool Exists() const { return framebuffer_ != 0; }
  GLuint GetGLID() const { return framebuffer_; }
  GLuint GetTexture() const { return texture_; }
  GLsizei GetWidth() const { return width_; }
  GLsizei GetHeight() const { return height_; }
  GLenum GetInternalFormat() const { return internalFormat_; }
  // The texture as the host describes its inputs (hardware size = size).
  FFGLTextureStruct GetTextureInfo() const;

 private:
  GLuint framebuffer_ = 0;
  GLuint texture_ = 0;
  GLsizei width_ = 0;
  GLsizei height_ = 0;
  GLenum internalFormat_ = 0;
};

}  // namespace ffglex
