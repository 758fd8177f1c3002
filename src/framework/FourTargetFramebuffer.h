// A framebuffer that draws into four render targets at once: colour
// attachment k is target k's texture, all four draw buffers on. It lets one
// program write four pictures from one run of its fragment shader (the debris
// simulation writes the four stages of every piece together).
//
// It owns only its framebuffer object; the textures stay the targets'. The
// draw buffers are framebuffer state, so binding it changes nothing else in
// the context. Like ffglex::FFGLFBO, the destructor makes no GL call: Release()
// frees the framebuffer, and must run before the targets' textures go.
#pragma once
#include <GL/glew.h>

#include "ffgl/FFGLFBO.h"

namespace kivfx {

class FourTargetFramebuffer {
 public:
  static constexpr int kTargets = 4;

  FourTargetFramebuffer() = default;
  ~FourTargetFramebuffer() = default;
  FourTargetFramebuffer(const FourTargetFramebuffer&) = delete;
  FourTargetFramebuffer& operator=(const FourTargetFramebuffer&) = delete;
  FourTargetFramebuffer(FourTargetFramebuffer&& other) noexcept;
  // Releases this framebuffer first (a GL call, context current).
  FourTargetFramebuffer& operator=(FourTargetFramebuffer&& other) noexcept;

  // True only for a complete framebuffer. Fails, leaving nothing allocated,
  // when a target does not exist, the sizes differ, this framebuffer still
  // exists, or the result is incomplete. Leaves the bindings as they were.
  bool Create(const ffglex::FFGLFBO (&targets)[kTargets]);
  // Deletes the framebuffer; an empty one stays empty.
  void Release();
  void Label(const char* label) const;

  bool Exists() const { return framebuffer_ != 0; }
  GLuint GetGLID() const { return framebuffer_; }
  GLsizei GetWidth() const { return width_; }
  GLsizei GetHeight() const { return height_; }

 private:
  GLuint framebuffer_ = 0;
  GLsizei width_ = 0;
  GLsizei height_ = 0;
};

}  // namespace kivfx
