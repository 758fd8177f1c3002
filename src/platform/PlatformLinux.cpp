#include <EGL/egl.h>
#include <GL/glx.h>

#include "platform/Platform.h"

namespace platform {

void* CurrentGLContext() {
  // A host renders through EGL or GLX; whichever reports a context is the one.
  if (EGLContext egl = eglGetCurrentContext(); egl != EGL_NO_CONTEXT) return egl;
  if (GLXContext glx = glXGetCurrentContext()) return glx;
  return nullptr;
}

}  // namespace platform
