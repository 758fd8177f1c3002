// The host's own GL objects, each owned by one small class (created in the
// constructor, deleted in the destructor, movable, not copyable), and scoped
// bindings that put back what was bound before. A current context is needed
// for every constructor and destructor here.
#pragma once
#include <GL/glew.h>

#include <string>

namespace ffglhost {

// Owns one GL name; `Delete` is the matching glDelete* call.
template <void (*Create)(GLuint&), void (*Delete)(GLuint)>
class GLName {
 public:
  GLName() { Create(name_); }
  ~GLName() {
    if (name_) Delete(name_);
  }
  GLName(GLName&& other) noexcept : name_(other.name_) { other.name_ = 0; }
  GLName& operator=(GLName&& other) noexcept {
    if (this != &other) {
      if (name_) Delete(name_);
      name_ = other.name_;
      other.name_ = 0;
    }
    return *this;
  }
  GLName(const GLName&) = delete;
  GLName& operator=(const GLName&) = delete;
  GLuint id() const { return name_; }

 private:
  GLuint name_ = 0;
};

namespace gl_names {
inline void CreateTexture(GLuint& name) { glGenTextures(1, &name); }
inline void DeleteTexture(GLuint name) { glDeleteTextures(1, &name); }
inline void CreateFramebuffer(GLuint& name) { glGenFramebuffers(1, &name); }
inline void DeleteFramebuffer(GLuint name) { glDeleteFramebuffers(1, &name); }
inline void CreateBuffer(GLuint& name) { glGenBuffers(1, &name); }
inline void DeleteBuffer(GLuint name) { glDeleteBuffers(1, &name); }
inline void CreateVertexArray(GLuint& name) { glGenVertexArrays(1, &name); }
inline void DeleteVertexArray(GLuint name) { glDeleteVertexArrays(1, &name); }
inline void CreateRenderbuffer(GLuint& name) { glGenRenderbuffers(1, &name); }
inline void DeleteRenderbuffer(GLuint name) { glDeleteRenderbuffers(1, &name); }
}  // namespace gl_names

using GLTexture = GLName<gl_names::CreateTexture, gl_names::DeleteTexture>;
using GLFramebuffer = GLName<gl_names::CreateFramebuffer, gl_names::DeleteFramebuffer>;
using GLBuffer = GLName<gl_names::CreateBuffer, gl_names::DeleteBuffer>;
using GLVertexArray = GLName<gl_names::CreateVertexArray, gl_names::DeleteVertexArray>;
using GLRenderbuffer = GLName<gl_names::CreateRenderbuffer, gl_names::DeleteRenderbuffer>;

// A linked program from vertex and fragment text. Throws HostError with the
// compiler's log when it does not compile or link.
class GLProgram {
 public:
  GLProgram(const char* vertexText, const char* fragmentText);
  ~GLProgram();
  GLProgram(const GLProgram&) = delete;
  GLProgram& operator=(const GLProgram&) = delete;
  GLuint id() const { return program_; }
  GLint uniform(const char* name) const { return glGetUniformLocation(program_, name); }

 private:
  GLuint program_ = 0;
};

// A 2D texture bound on one unit for the scope; the unit's previous texture
// and the previously active unit come back at the end (ffglex::ScopedTextureBinding,
// the plug-in's, leaves texture 0 bound instead).
class RestoringTextureBinding {
 public:
  RestoringTextureBinding(GLuint unit, GLuint texture);
  ~RestoringTextureBinding();
  RestoringTextureBinding(const RestoringTextureBinding&) = delete;
  RestoringTextureBinding& operator=(const RestoringTextureBinding&) = delete;

 private:
  GLuint unit_;
  GLint previousUnit_ = 0, previousTexture_ = 0;
};

// A framebuffer bound for drawing and reading; both previous bindings return.
class ScopedFramebufferBinding {
 public:
  explicit ScopedFramebufferBinding(GLuint framebuffer);
  ~ScopedFramebufferBinding();
  ScopedFramebufferBinding(const ScopedFramebufferBinding&) = delete;
  ScopedFramebufferBinding& operator=(const ScopedFramebufferBinding&) = delete;

 private:
  GLint previousDraw_ = 0, previousRead_ = 0;
};

class ScopedProgram {
 public:
  explicit ScopedProgram(GLuint program);
  ~ScopedProgram();
  ScopedProgram(const ScopedProgram&) = delete;
  ScopedProgram& operator=(const ScopedProgram&) = delete;

 private:
  GLint previous_ = 0;
};

class ScopedVertexArray {
 public:
  explicit ScopedVertexArray(GLuint vertexArray);
  ~ScopedVertexArray();
  ScopedVertexArray(const ScopedVertexArray&) = delete;
  ScopedVertexArray& operator=(const ScopedVertexArray&) = delete;

 private:
  GLint previous_ = 0;
};

class ScopedBufferBinding {
 public:
  ScopedBufferBinding(GLenum target, GLenum query, GLuint buffer);
  ~ScopedBufferBinding();
  ScopedBufferBinding(const ScopedBufferBinding&) = delete;
  ScopedBufferBinding& operator=(const ScopedBufferBinding&) = delete;

 private:
  GLenum target_;
  GLint previous_ = 0;
};

class ScopedViewport {
 public:
  ScopedViewport(GLint x, GLint y, GLsizei width, GLsizei height);
  ~ScopedViewport();
  ScopedViewport(const ScopedViewport&) = delete;
  ScopedViewport& operator=(const ScopedViewport&) = delete;

 private:
  GLint previous_[4] = {};
};

}  // namespace ffglhost
