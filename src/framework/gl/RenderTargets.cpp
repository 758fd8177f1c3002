/*
 * Creates, clears, labels and releases render targets, one at a time or as the two targets of a
 * PingPong history. Every creation releases the target first. Clearing binds the target and a
 * viewport of its whole size through scoped bindings, then clears draw buffer 0 to transparent
 * black.
 */
#include "framework/gl/RenderTargets.h"

#include "ffgl/ScopedBindings.h"

namespace kivfx {

bool RecreateTarget(ffglex::FFGLFBO& target, PixelSize size, GLenum format) {
  target.Release();
  return target.Create(size.width, size.height, format);
}

// glClearBufferfv leaves the host's clear colour alone, so nothing is asked or restored.
void ClearBoundFramebuffer() {
  const GLfloat transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  glClearBufferfv(GL_COLOR, 0, transparent);
}

void ClearTarget(const ffglex::FFGLFBO& target) {
  ffglex::ScopedFBOBinding bound(target.GetGLID());
  ffglex::ScopedViewport viewport(0, 0, target.GetWidth(), target.GetHeight());
  ClearBoundFramebuffer();
}

bool PingPong::Recreate(PixelSize size, GLenum format) { return Recreate(size, format, RecreateTarget); }

bool PingPong::Recreate(PixelSize size, GLenum format,
                        const std::function<bool(ffglex::FFGLFBO&, PixelSize, GLenum)>& create) {
  // The && skips the second target when the first fails. Release then frees whatever was made, so
  // neither target is left.
  const bool created = create(targets_[0], size, format) && create(targets_[1], size, format);
  if (!created) Release();
  return created;
}

void PingPong::Clear() const {
  ClearTarget(targets_[0]);
  ClearTarget(targets_[1]);
}

void PingPong::Label(const char* label) const {
  targets_[0].Label(label);
  targets_[1].Label(label);
}

void PingPong::Release() {
  targets_[0].Release();
  targets_[1].Release();
}

}  // namespace kivfx
