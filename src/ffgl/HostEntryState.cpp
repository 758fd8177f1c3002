#include "ffgl/HostEntryState.h"

namespace kivfx {

HostEntryState::HostEntryState() {
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit_);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray_);
  blend_ = glIsEnabled(GL_BLEND);
  scissorTest_ = glIsEnabled(GL_SCISSOR_TEST);
  depthTest_ = glIsEnabled(GL_DEPTH_TEST);
  // Only what differs from the defaults is set: a tidy host costs nothing more.
  if (activeUnit_ != GL_TEXTURE0) glActiveTexture(GL_TEXTURE0);
  if (program_ != 0) glUseProgram(0);
  if (vertexArray_ != 0) glBindVertexArray(0);
  if (blend_) glDisable(GL_BLEND);
  if (scissorTest_) glDisable(GL_SCISSOR_TEST);
  if (depthTest_) glDisable(GL_DEPTH_TEST);
}

HostEntryState::~HostEntryState() {
  if (activeUnit_ != GL_TEXTURE0) glActiveTexture(static_cast<GLenum>(activeUnit_));
  if (program_ != 0) glUseProgram(static_cast<GLuint>(program_));
  if (vertexArray_ != 0) glBindVertexArray(static_cast<GLuint>(vertexArray_));
  if (blend_) glEnable(GL_BLEND);
  if (scissorTest_) glEnable(GL_SCISSOR_TEST);
  if (depthTest_) glEnable(GL_DEPTH_TEST);
}

}  // namespace kivfx
