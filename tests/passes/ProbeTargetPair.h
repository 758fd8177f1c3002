// Two probe targets that one draw fills at once, for pass programs with two
// outputs: `location0` receives fragment output location 0, `location1`
// location 1. Each is read back and bound as an input like any ProbeTarget.
#pragma once
#include <GL/glew.h>

#include "GLProbe.h"

namespace passtest {

class ProbeTargetPair {
 public:
  ProbeTargetPair(int width, int height, GLenum format0 = GL_RGBA32F, GLenum format1 = GL_RGBA32F);
  // Detaches location1's texture from location0's framebuffer again.
  ~ProbeTargetPair();
  ProbeTargetPair(const ProbeTargetPair&) = delete;
  ProbeTargetPair& operator=(const ProbeTargetPair&) = delete;

  // Drawing into location0's framebuffer writes both: it carries location1's
  // texture on colour attachment 1 with both draw buffers on. Reading it still
  // reads attachment 0.
  const kivtest::ProbeTarget& drawTarget() const { return location0; }

  kivtest::ProbeTarget location0;
  kivtest::ProbeTarget location1;
};

}  // namespace passtest
