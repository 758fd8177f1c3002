/*
 * Implements the host's shader program and the scoped GL bindings. Each scoped class reads the
 * current binding with Integer before changing it and sets it back in its destructor, so nested
 * scopes undo in reverse order. GLProgram compiles two ShaderStage objects, links them, and lets
 * the stages delete their shaders when its constructor ends. A compile or link failure becomes a
 * HostError that carries the driver's log.
 */
#include "host/GLObjects.h"

#include "system/HostError.h"

namespace ffglhost {

namespace {

// Reads one integer of GL state, such as a current binding, for a scoped class to restore later.
GLint Integer(GLenum query) {
  GLint value = 0;
  glGetIntegerv(query, &value);
  return value;
}

// A compiled shader stage, deleted once the program holds it.
class ShaderStage {
 public:
  ShaderStage(GLenum stage, const char* text) : shader_(glCreateShader(stage)) {
    glShaderSource(shader_, 1, &text, nullptr);
    glCompileShader(shader_);
    GLint ok = 0;
    glGetShaderiv(shader_, GL_COMPILE_STATUS, &ok);
    // Throwing from the constructor means the destructor will not run, so the shader is deleted by
    // hand first. The zeroed log with one byte held back stays terminated.
    if (!ok) {
      char log[4096] = {};
      glGetShaderInfoLog(shader_, sizeof log - 1, nullptr, log);
      glDeleteShader(shader_);
      throw HostError(std::string("host shader does not compile: ") + log);
    }
  }
  ~ShaderStage() { glDeleteShader(shader_); }
  ShaderStage(const ShaderStage&) = delete;
  ShaderStage& operator=(const ShaderStage&) = delete;
  GLuint id() const { return shader_; }

 private:
  GLuint shader_;
};

}  // namespace

GLProgram::GLProgram(const char* vertexText, const char* fragmentText) {
  ShaderStage vertex(GL_VERTEX_SHADER, vertexText);
  ShaderStage fragment(GL_FRAGMENT_SHADER, fragmentText);
  program_ = glCreateProgram();
  glAttachShader(program_, vertex.id());
  glAttachShader(program_, fragment.id());
  // Attribute locations take effect at link time, so they are bound before glLinkProgram: position
  // at 0 and UV at 1.
  glBindAttribLocation(program_, 0, "vPosition");
  glBindAttribLocation(program_, 1, "vUV");
  glLinkProgram(program_);
  // Detaching after the link lets the ShaderStage destructors free the shaders. If the fragment
  // stage throws, unwinding still deletes the vertex stage.
  glDetachShader(program_, vertex.id());
  glDetachShader(program_, fragment.id());
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[4096] = {};
    glGetProgramInfoLog(program_, sizeof log - 1, nullptr, log);
    glDeleteProgram(program_);
    throw HostError(std::string("host shader does not link: ") + log);
  }
}

GLProgram::~GLProgram() {
  if (program_) glDeleteProgram(program_);
}

RestoringTextureBinding::RestoringTextureBinding(GLuint unit, GLuint texture) : unit_(unit) {
  previousUnit_ = Integer(GL_ACTIVE_TEXTURE);
  glActiveTexture(GL_TEXTURE0 + unit);
  // The texture binding belongs to the active unit, so it is read only after switching to `unit`.
  previousTexture_ = Integer(GL_TEXTURE_BINDING_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
}

RestoringTextureBinding::~RestoringTextureBinding() {
  // Example: with unit 3 active and this object on unit 0, unit 0 first gets its old texture back,
  // and then unit 3 becomes active again.
  glActiveTexture(GL_TEXTURE0 + unit_);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture_));
  glActiveTexture(static_cast<GLenum>(previousUnit_));
}

ScopedFramebufferBinding::ScopedFramebufferBinding(GLuint framebuffer)
    : previousDraw_(Integer(GL_DRAW_FRAMEBUFFER_BINDING)), previousRead_(Integer(GL_READ_FRAMEBUFFER_BINDING)) {
  // GL_FRAMEBUFFER sets draw and read together; the destructor restores them separately because
  // they may have differed.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

ScopedFramebufferBinding::~ScopedFramebufferBinding() {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead_));
}

ScopedProgram::ScopedProgram(GLuint program) : previous_(Integer(GL_CURRENT_PROGRAM)) { glUseProgram(program); }
ScopedProgram::~ScopedProgram() { glUseProgram(static_cast<GLuint>(previous_)); }

ScopedVertexArray::ScopedVertexArray(GLuint vertexArray) : previous_(Integer(GL_VERTEX_ARRAY_BINDING)) {
  glBindVertexArray(vertexArray);
}
ScopedVertexArray::~ScopedVertexArray() { glBindVertexArray(static_cast<GLuint>(previous_)); }

// `query` must be the binding query for `target`, e.g. GL_ARRAY_BUFFER_BINDING for
// GL_ARRAY_BUFFER, or a different buffer is rebound.
ScopedBufferBinding::ScopedBufferBinding(GLenum target, GLenum query, GLuint buffer)
    : target_(target), previous_(Integer(query)) {
  glBindBuffer(target, buffer);
}
ScopedBufferBinding::~ScopedBufferBinding() { glBindBuffer(target_, static_cast<GLuint>(previous_)); }

ScopedViewport::ScopedViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  glGetIntegerv(GL_VIEWPORT, previous_);
  glViewport(x, y, width, height);
}
ScopedViewport::~ScopedViewport() { glViewport(previous_[0], previous_[1], previous_[2], previous_[3]); }

}  // namespace ffglhost
