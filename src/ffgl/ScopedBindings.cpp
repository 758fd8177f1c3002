/*
 * Implements the scoped GL bindings. Most constructors make one GL call and their destructors bind
 * the default object (program 0, texture 0, unit 0, vertex array 0, buffer 0) rather than whatever
 * was bound before. The framebuffer and viewport scopes instead restore a remembered state, either
 * queried from GL or named by the caller.
 */
#include "ffgl/ScopedBindings.h"

namespace ffglex {

ScopedShaderBinding::ScopedShaderBinding(GLuint program) { glUseProgram(program); }
ScopedShaderBinding::~ScopedShaderBinding() { glUseProgram(0); }

ScopedActiveTextureUnit::ScopedActiveTextureUnit(GLuint unit) { glActiveTexture(GL_TEXTURE0 + unit); }
ScopedActiveTextureUnit::~ScopedActiveTextureUnit() { glActiveTexture(GL_TEXTURE0); }

ScopedTextureBinding::ScopedTextureBinding(GLenum target, GLuint texture) : target_(target) {
  glBindTexture(target_, texture);
}
ScopedTextureBinding::~ScopedTextureBinding() { glBindTexture(target_, 0); }

// The unit is switched only for the bind, and then unit 0 is made active again. If the caller had
// another unit active, it is left on unit 0 afterwards.
ScopedTextureUnitBinding::ScopedTextureUnitBinding(GLuint unit, GLuint texture) : unit_(unit) {
  glActiveTexture(GL_TEXTURE0 + unit_);
  glBindTexture(GL_TEXTURE_2D, texture);
  glActiveTexture(GL_TEXTURE0);
}
ScopedTextureUnitBinding::~ScopedTextureUnitBinding() {
  glActiveTexture(GL_TEXTURE0 + unit_);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

// Each binding is read separately because draw and read may differ. GL reports them as GLint, and
// they are cast back to GLuint names.
FramebufferBindings CurrentFramebufferBindings() {
  GLint draw = 0;
  GLint read = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  return {static_cast<GLuint>(draw), static_cast<GLuint>(read)};
}

// This form costs two state queries before binding. The restoreTo form below skips them.
ScopedFBOBinding::ScopedFBOBinding(GLuint framebuffer) : previous_(CurrentFramebufferBindings()) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}
ScopedFBOBinding::ScopedFBOBinding(GLuint framebuffer, const FramebufferBindings& restoreTo) : previous_(restoreTo) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}
// Binding GL_FRAMEBUFFER set both draw and read to the same framebuffer, so each has to be put
// back on its own. Restoring only one would leave the other pointing at this framebuffer.
ScopedFBOBinding::~ScopedFBOBinding() {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, previous_.draw);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, previous_.read);
}

ScopedViewport::ScopedViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  // previous_ receives x, y, width and height in GL_VIEWPORT order. For example, a host viewport
  // of {0, 0, 1920, 1080} is set again by the destructor.
  glGetIntegerv(GL_VIEWPORT, previous_);
  glViewport(x, y, width, height);
}
ScopedViewport::ScopedViewport(const Viewport& viewport, const Viewport& restoreTo)
    : previous_{restoreTo.x, restoreTo.y, restoreTo.width, restoreTo.height} {
  glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
}
ScopedViewport::~ScopedViewport() { glViewport(previous_[0], previous_[1], previous_[2], previous_[3]); }

ScopedVAOBinding::ScopedVAOBinding(GLuint vertexArray) { glBindVertexArray(vertexArray); }
ScopedVAOBinding::~ScopedVAOBinding() { glBindVertexArray(0); }

ScopedArrayBufferBinding::ScopedArrayBufferBinding(GLuint buffer) { glBindBuffer(GL_ARRAY_BUFFER, buffer); }
ScopedArrayBufferBinding::~ScopedArrayBufferBinding() { glBindBuffer(GL_ARRAY_BUFFER, 0); }

}  // namespace ffglex
