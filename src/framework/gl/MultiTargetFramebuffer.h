// A framebuffer that draws into several render targets at once: colour
// attachment k is target k's texture, every draw buffer on. It lets one
// program write several pictures from one run of its fragment shader (the
// physics pass writes the spring and the physics picture together, the debris
// simulation the four stages of every piece).
//
// It owns only its framebuffer object; the textures stay the targets'. The
// draw buffers are framebuffer state, so binding it changes nothing else in
// the context. Like ffglex::FFGLFBO, the destructor makes no GL call: Release()
// frees the framebuffer, and must run before the targets' textures go.
#pragma once
#include <GL/glew.h>

#include <initializer_list>

#include "ffgl/FFGLFBO.h"

namespace kivfx {

class MultiTargetFramebuffer {
 public:
  // The most a pass writes (the debris simulation's four stages); the
  // host's entry state makes blending and the colour mask of these ready.
  static constexpr GLuint kMaxTargets = 4;

  MultiTargetFramebuffer() = default;
  ~MultiTargetFramebuffer() = default;
  MultiTargetFramebuffer(const MultiTargetFramebuffer&) = delete;
  MultiTargetFramebuffer& operator=(const MultiTargetFramebuffer&) = delete;
  MultiTargetFramebuffer(MultiTargetFramebuffer&& other) noexcept;
  // Releases this framebuffer first (a GL call, context current).
  MultiTargetFramebuffer& operator=(MultiTargetFramebuffer&& other) noexcept;

  // True only for a complete framebuffer. Fails, leaving nothing allocated,
  // for no targets or more than kMaxTargets, when a target does not exist,
  // the sizes differ, this framebuffer still exists, or the result is
  // incomplete. Leaves the bindings as they were.
  bool Create(std::initializer_list<const ffglex::FFGLFBO*> targets);
  bool Create(const ffglex::FFGLFBO& first, const ffglex::FFGLFBO& second) { return Create({&first, &second}); }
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
