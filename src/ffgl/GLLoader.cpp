#include "ffgl/GLLoader.h"

#include <GL/glew.h>

namespace ffgl {

bool LoadGLOnce() {
  static const bool loaded = [] {
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    const bool usable =
        result == GLEW_OK || (result == GLEW_ERROR_NO_GLX_DISPLAY && glGetString(GL_VERSION) != nullptr);
    // glewInit queries extensions the old way, which leaves an error on a core context.
    for (int i = 0; usable && i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    return usable;
  }();
  return loaded;
}

}  // namespace ffgl
