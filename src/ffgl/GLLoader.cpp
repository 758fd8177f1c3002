#include "ffgl/GLLoader.h"

#include <GL/glew.h>

#include "ffgl/GLCoreEntryPoints.h"
#include "platform/Platform.h"

namespace ffgl {

bool LoadGLOnce() {
  static const bool loaded = [] {
#if defined(__APPLE__)
    // No GL library is linked here: the 1.1 functions come from the framework
    // by name first (GLEW looks the newer ones up in the same framework).
    std::string error;
    if (!LoadGLCoreEntryPoints(platform::GLLibraryPath(), ProcessGLCoreEntryPoints(), error)) {
      platform::DebugOutput("OpenGL not loaded: " + error);
      return false;
    }
#endif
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
