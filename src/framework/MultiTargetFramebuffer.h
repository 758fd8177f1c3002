// A framebuffer that draws into two render targets at once: colour attachment
// 0 is the first target's texture, 1 the second's, both draw buffers on. It
// lets one program write two pictures from one run of its fragment shader
// (the physics pass writes the spring and the physics picture together).
//
// It owns only its framebuffer object; the textures stay the targets'. The
// draw buffers are framebuffer state, so binding it changes nothing else in
// the context. Like ffglex::FFGLFBO, the destructor makes no GL call: Release()
// frees the framebuffer, and must run before the targets' textures go.
#pragma once
#include <GL/glew.h>

#include "ffgl/FFGLFBO.h"

namespace kivfx {

class TwoTargetFramebuffer {
 public:
  TwoTargetFramebuffer() = default;
  ~TwoTargetFramebuffer() = default;
  TwoTargetFramebuffer(const TwoTargetFramebuffer&) = delete;
  TwoTargetFramebuffer& operator=(const TwoTargetFramebuffer&) = delete;
  TwoTargetFramebuffer(TwoTargetFramebuffer&& other) noexcept;
  // Releases this framebuffer first (a GL call, context current).
  TwoTargetFramebuffer& operator=(TwoTargetFramebuffer&& other) noexcept;

  // True only for a complete framebuffer. Fails, leaving nothing allocated,
  // when either target does not exist, the two sizes differ, this framebuffer
  // still exists, or the result is incomplete. Leaves the bindings as they were.
  bool Create(const ffglex::FFGLFBO& first, const ffglex::FFGLFBO& second);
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
