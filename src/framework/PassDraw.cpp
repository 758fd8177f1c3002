/*
 * Draws one full-screen pass. PassOutput names the framebuffer and viewport to draw into, and
 * optionally the host bindings to return to. ScopedPassInputs puts each texture on a unit and
 * points its sampler at that unit. DrawPass binds the target, the viewport, the program and the
 * inputs, sets the values and draws once. The scoped objects then unwind in reverse order.
 */
#include "framework/PassDraw.h"

#include <cassert>

namespace kivfx {

Viewport CurrentViewport() {
  GLint v[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, v);
  return {v[0], v[1], v[2], v[3]};
}

void SetViewport(const Viewport& viewport) { glViewport(viewport.x, viewport.y, viewport.width, viewport.height); }

void PassValue::SetOn(ffglex::FFGLShader& program) const {
  // Any count other than 1 sets two components.
  if (components == 1) {
    program.Set(name, x);
  } else {
    program.Set(name, x, y);
  }
}

PassOutput PassOutput::Into(const ffglex::FFGLFBO& target) {
  PassOutput output;
  output.bindsFramebuffer = true;
  output.framebuffer = target.GetGLID();
  output.viewport = {0, 0, target.GetWidth(), target.GetHeight()};
  return output;
}

PassOutput PassOutput::Into(const TwoTargetFramebuffer& targets) {
  PassOutput output;
  output.bindsFramebuffer = true;
  output.framebuffer = targets.GetGLID();
  output.viewport = {0, 0, targets.GetWidth(), targets.GetHeight()};
  return output;
}

PassOutput PassOutput::Into(const ffglex::FFGLFBO& target, const HostBindings& host) {
  // The host variant draws into the same framebuffer and viewport and only adds what to restore
  // afterwards.
  PassOutput output = Into(target);
  output.restore = host;
  return output;
}

PassOutput PassOutput::Into(const TwoTargetFramebuffer& targets, const HostBindings& host) {
  PassOutput output = Into(targets);
  output.restore = host;
  return output;
}

// No framebuffer is bound, so the pass draws into whatever the host has bound, inside the host
// viewport.
PassOutput PassOutput::IntoHost(const HostBindings& host) {
  PassOutput output;
  output.viewport = host.viewport;
  output.restore = host;
  return output;
}

void ScopedPassInputs::Bind(const char* sampler, GLuint unit, GLuint texture) {
  // On overflow nothing is bound or set: the assert stops debug builds, and overflowed_ records
  // the overflow in other builds.
  if (count_ == kMaxPassInputs) {
    assert(!"more pass inputs than ScopedPassInputs holds");
    overflowed_ = true;
    return;
  }
  // The sampler uniform takes the unit number, not the texture name.
  bindings_[count_++].emplace(unit, texture);
  program_.Set(sampler, static_cast<GLint>(unit));
}

bool DrawPass(ffglex::FFGLShader& program, const ffglex::FFGLScreenQuad& quad, const PassOutput& output,
              std::initializer_list<PassInput> inputs, std::initializer_list<PassValue> values) {
  std::optional<ffglex::ScopedFBOBinding> target;
  std::optional<ffglex::ScopedViewport> viewport;
  const Viewport& v = output.viewport;
  // When the host bindings are known, the scoped objects are given them to return to on exit.
  if (output.restore) {
    if (output.bindsFramebuffer) target.emplace(output.framebuffer, output.restore->framebuffers);
    viewport.emplace(v, output.restore->viewport);
  } else {
    if (output.bindsFramebuffer) target.emplace(output.framebuffer);
    viewport.emplace(v.x, v.y, v.width, v.height);
  }
  ffglex::ScopedShaderBinding bound(program.GetGLID());
  ScopedPassInputs textures(program);
  for (const PassInput& input : inputs) textures.Bind(input.sampler, input.unit, input.texture);
  // A pass missing any input draws nothing and returns false; the scoped bindings still unwind.
  if (!textures.Complete()) return false;
  for (const PassValue& value : values) value.SetOn(program);
  // After the draw, the inputs, program, viewport and framebuffer are undone in that order.
  quad.Draw();
  return true;
}

}  // namespace kivfx
