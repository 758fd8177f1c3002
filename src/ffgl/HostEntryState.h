// The state a host's frame call enters with, beyond the bindings that
// `FrameBindings` keeps: the active texture unit, the program and vertex
// array in use, and blending, scissor and depth test. Hosts are asked to call
// with all of these at their defaults, but some slip: a unit other than 0
// active hides the input from the passes, blending piles every frame onto
// the last, a scissor box cuts the passes short. The frame puts the defaults
// its passes rely on in place at its start and the host's values back at its
// end, at the cost of six state queries (nothing else when the host kept the
// defaults).
//
//   HostEntryState entry;        // first thing in the frame
//   ...                          // the passes; the destructor puts the host's values back
#pragma once
#include <GL/glew.h>

namespace kivfx {

class HostEntryState {
 public:
  HostEntryState();
  ~HostEntryState();
  HostEntryState(const HostEntryState&) = delete;
  HostEntryState& operator=(const HostEntryState&) = delete;

 private:
  GLint activeUnit_ = GL_TEXTURE0;
  GLint program_ = 0;
  GLint vertexArray_ = 0;
  GLboolean blend_ = GL_FALSE;
  GLboolean scissorTest_ = GL_FALSE;
  GLboolean depthTest_ = GL_FALSE;
};

}  // namespace kivfx
