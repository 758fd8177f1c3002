#include <GL/glew.h>

#include "host/GLContext.h"

namespace ffglhost {

bool LoadGLFunctions(std::string* error) {
  static const GLenum result = [] {
    glewExperimental = GL_TRUE;
    return glewInit();
  }();
  const bool ok = result == GLEW_OK || (result == GLEW_ERROR_NO_GLX_DISPLAY && glGetString(GL_VERSION) != nullptr);
  if (!ok && error) *error = std::string("GLEW could not load OpenGL: ") +
                             reinterpret_cast<const char*>(glewGetErrorString(result));
  // glewInit may leave an error flag behind on a core context.
  while (glGetError() != GL_NO_ERROR) {
  }
  return ok;
}

}  // namespace ffglhost
