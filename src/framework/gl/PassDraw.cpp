/*
 * Reads the current GL viewport into a Viewport (x, y, width, height).
 */
#include "framework/gl/PassDraw.h"

namespace kivfx {

Viewport CurrentViewport() {
  GLint v[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, v);
  return {v[0], v[1], v[2], v[3]};
}

}  // namespace kivfx
