/*
 * Records what one frame's passes have bound, so that each bind reaches GL only on a change, and
 * puts the host's state back at the end. Binding a texture also swaps the unit's sampler object
 * for the one EntrySamplers maps the host's to, and remembers the host's for Restore. Forget marks
 * bindings unknown around code the record cannot see. Restore undoes samplers, textures, program,
 * vertex array and active unit, then rebinds the host's framebuffers and viewport.
 */
#include "framework/gl/FrameBindings.h"

#include <cassert>

namespace kivfx {

namespace {
bool operator!=(const Viewport& a, const Viewport& b) {
  return a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height;
}
}  // namespace

void FrameBindings::Target(GLuint framebuffer, const Viewport& viewport) {
  // Both bindings must match, so when the host's draw and read differ, the first Target binds once
  // to set both.
  if (drawFramebuffer_ != framebuffer || readFramebuffer_ != framebuffer) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    drawFramebuffer_ = readFramebuffer_ = framebuffer;
  }
  SetViewport(viewport);
}

void FrameBindings::HostTarget() {
  const ffglex::FramebufferBindings& host = host_.framebuffers;
  if (drawFramebuffer_ != host.draw) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, host.draw);
  if (readFramebuffer_ != host.read) glBindFramebuffer(GL_READ_FRAMEBUFFER, host.read);
  drawFramebuffer_ = host.draw;
  readFramebuffer_ = host.read;
  SetViewport(host_.viewport);
}

void FrameBindings::SetViewport(const Viewport& viewport) {
  // After Forget the viewport is unknown and is always set, whatever it held.
  if (viewportKnown_ && !(viewport_ != viewport)) return;
  glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
  viewport_ = viewport;
  viewportKnown_ = true;
}

void FrameBindings::Program(GLuint program) {
  if (program_ == program) return;
  glUseProgram(program);
  program_ = program;
}

void FrameBindings::Texture(GLuint unit, GLuint texture) {
  assert(unit < kMaxPassInputs);
  // This check still holds when assert compiles out, so an out-of-range unit is ignored rather
  // than indexing past textures_.
  if (unit >= kMaxPassInputs || textures_[unit] == texture) return;
  // The unit must be active because TakeSampler's GL_SAMPLER_BINDING query and glBindTexture both
  // act on the active unit.
  if (activeUnit_ != unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    activeUnit_ = unit;
  }
  if ((samplerUnits_ & (1u << unit)) == 0)
    TakeSampler(unit);
  else if ((changedSamplers_ & (1u << unit)) == 0 && samplers_.For(hostSamplers_[unit]) != hostSamplers_[unit])
    ChangeSampler(unit);  // given back to code this record did not see, and needed again
  glBindTexture(GL_TEXTURE_2D, texture);
  textures_[unit] = texture;
  usedUnits_ |= 1u << unit;
}

void FrameBindings::TakeSampler(GLuint unit) {
  GLint host = 0;
  glGetIntegerv(GL_SAMPLER_BINDING, &host);
  hostSamplers_[unit] = static_cast<GLuint>(host);
  samplerUnits_ |= 1u << unit;
  // When the mapping keeps the host's sampler, nothing is rebound and the unit is not marked
  // changed.
  if (samplers_.For(hostSamplers_[unit]) != hostSamplers_[unit]) ChangeSampler(unit);
}

void FrameBindings::ChangeSampler(GLuint unit) {
  glBindSampler(unit, samplers_.For(hostSamplers_[unit]));
  changedSamplers_ |= 1u << unit;
}

void FrameBindings::VertexArray(GLuint vertexArray) {
  if (vertexArray_ == vertexArray) return;
  glBindVertexArray(vertexArray);
  vertexArray_ = vertexArray;
}

void FrameBindings::Forget() {
  if (activeUnit_ != 0) glActiveTexture(GL_TEXTURE0);
  activeUnit_ = 0;
  // kUnknown (~0u) matches no real name, so the next request for each of these binds again.
  drawFramebuffer_ = readFramebuffer_ = kUnknown;
  viewportKnown_ = false;
  program_ = kUnknown;
  vertexArray_ = kUnknown;
  // Only units used this frame are forgotten; the others are still known to hold 0.
  for (GLuint unit = 0; unit < kMaxPassInputs; ++unit)
    if (usedUnits_ & (1u << unit)) textures_[unit] = kUnknown;
}

void FrameBindings::Restore() {
  for (GLuint unit = 0; unit < kMaxPassInputs; ++unit)
    if (changedSamplers_ & (1u << unit)) glBindSampler(unit, hostSamplers_[unit]);
  changedSamplers_ = 0;  // what the host had stays known for the rest of the frame
  for (GLuint unit = 0; unit < kMaxPassInputs; ++unit) {
    // Units at 0 are skipped, but kUnknown ones left by Forget are unbound too.
    if (textures_[unit] == 0) continue;
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 0);
    textures_[unit] = 0;
    activeUnit_ = unit;
  }
  if (activeUnit_ != 0) glActiveTexture(GL_TEXTURE0);
  activeUnit_ = 0;
  if (program_ != 0) glUseProgram(0);
  program_ = 0;
  if (vertexArray_ != 0) glBindVertexArray(0);
  vertexArray_ = 0;
  // After Forget the framebuffers are kUnknown, so HostTarget rebinds both.
  HostTarget();
}

}  // namespace kivfx
