// Scoped GL bindings: each binds in its constructor and puts the host's default
// back in its destructor, so a pass reads as a list of scopes and cannot leave
// state behind on an early return.
//
//   ffglex::ScopedFBOBinding target(fbo.GetGLID());
//   ffglex::ScopedViewport viewport(0, 0, fbo.GetWidth(), fbo.GetHeight());
//   ffglex::ScopedShaderBinding program(shader.GetGLID());
//   ffglex::ScopedTextureUnitBinding input(0, inputTexture);
//   shader.Set("inputTexture", 0);
//   quad.Draw();
#pragma once
#include <GL/glew.h>

namespace ffglex {

// A viewport rectangle, as glViewport takes it.
struct Viewport {
  GLint x = 0;
  GLint y = 0;
  GLsizei width = 0;
  GLsizei height = 0;
};

// Program in use; undo: no program.
class ScopedShaderBinding {
 public:
  explicit ScopedShaderBinding(GLuint program);
  ~ScopedShaderBinding();
  ScopedShaderBinding(const ScopedShaderBinding&) = delete;
  ScopedShaderBinding& operator=(const ScopedShaderBinding&) = delete;
};

// Active texture unit; undo: unit 0 active.
class ScopedActiveTextureUnit {
 public:
  explicit ScopedActiveTextureUnit(GLuint unit);
  ~ScopedActiveTextureUnit();
  ScopedActiveTextureUnit(const ScopedActiveTextureUnit&) = delete;
  ScopedActiveTextureUnit& operator=(const ScopedActiveTextureUnit&) = delete;
};

// A texture on the active unit; undo: texture 0 on the unit active at that time.
class ScopedTextureBinding {
 public:
  ScopedTextureBinding(GLenum target, GLuint texture);
  ~ScopedTextureBinding();
  ScopedTextureBinding(const ScopedTextureBinding&) = delete;
  ScopedTextureBinding& operator=(const ScopedTextureBinding&) = delete;

 private:
  GLenum target_;
};

class Scoped2DTextureBinding : public ScopedTextureBinding {
 public:
  explicit Scoped2DTextureBinding(GLuint texture) : ScopedTextureBinding(GL_TEXTURE_2D, texture) {}
};

// A 2D texture on a given unit, independent of which unit is active: unit 0 is
// active again after the constructor and after the destructor (which binds 0
// on that unit). Passes bind each input with one of these, in any order.
class ScopedTextureUnitBinding {
 public:
  ScopedTextureUnitBinding(GLuint unit, GLuint texture);
  ~ScopedTextureUnitBinding();
  ScopedTextureUnitBinding(const ScopedTextureUnitBinding&) = delete;
  ScopedTextureUnitBinding& operator=(const ScopedTextureUnitBinding&) = delete;

 private:
  GLuint unit_;
};

// The draw and the read framebuffer binding: two bindings, which a host may
// keep apart (drawing into one framebuffer, reading from another or none).
struct FramebufferBindings {
  GLuint draw = 0;
  GLuint read = 0;
};

// Both bindings as they are now (two state queries).
FramebufferBindings CurrentFramebufferBindings();

// A framebuffer for drawing and reading; remembers the draw and the read
// framebuffer bound before and restores each. A caller that knows what to
// restore (a pass knows the host's bindings, read once per frame) names
// them, and the binding asks GL nothing: a state query stalls a threaded driver.
class ScopedFBOBinding {
 public:
  explicit ScopedFBOBinding(GLuint framebuffer);
  ScopedFBOBinding(GLuint framebuffer, const FramebufferBindings& restoreTo);
  ~ScopedFBOBinding();
  ScopedFBOBinding(const ScopedFBOBinding&) = delete;
  ScopedFBOBinding& operator=(const ScopedFBOBinding&) = delete;

 private:
  FramebufferBindings previous_;
};

// A viewport; restores the one current before, or the one named.
class ScopedViewport {
 public:
  ScopedViewport(GLint x, GLint y, GLsizei width, GLsizei height);
  ScopedViewport(const Viewport& viewport, const Viewport& restoreTo);
  ~ScopedViewport();
  ScopedViewport(const ScopedViewport&) = delete;
  ScopedViewport& operator=(const ScopedViewport&) = delete;

 private:
  GLint previous_[4] = {0, 0, 0, 0};
};

// Vertex array and array buffer, for the classes that build vertex data.
class ScopedVAOBinding {
 public:
  explicit ScopedVAOBinding(GLuint vertexArray);
  ~ScopedVAOBinding();
  ScopedVAOBinding(const ScopedVAOBinding&) = delete;
  ScopedVAOBinding& operator=(const ScopedVAOBinding&) = delete;
};

class ScopedArrayBufferBinding {
 public:
  explicit ScopedArrayBufferBinding(GLuint buffer);
  ~ScopedArrayBufferBinding();
  ScopedArrayBufferBinding(const ScopedArrayBufferBinding&) = delete;
  ScopedArrayBufferBinding& operator=(const ScopedArrayBufferBinding&) = delete;
};

}  // namespace ffglex
