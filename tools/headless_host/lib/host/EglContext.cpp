/*
 * Creates a headless OpenGL 4.1 core context on Mesa's surfaceless EGL platform and makes it
 * current on the creating thread. Failures do not throw: each step stores a message in error_ and
 * returns, leaving context_ null so that valid() is false. The context has no config and no
 * surface, so makeCurrent always passes EGL_NO_SURFACE.
 */
#include "host/EglContext.h"

#include <GL/glew.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace ffglhost {

namespace {

// Returns EGL_NO_DISPLAY and fills error on each failure. The platform-display entry point is
// fetched at run time with eglGetProcAddress; a null result means the EGL library lacks it.
EGLDisplay SurfacelessDisplay(std::string& error) {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) {
    error = "EGL has no eglGetPlatformDisplayEXT; install libegl-mesa0";
    return EGL_NO_DISPLAY;
  }
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) {
    error = "no surfaceless EGL display; install libegl-mesa0 and libgl1-mesa-dri";
    return EGL_NO_DISPLAY;
  }
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) {
    error = "eglInitialize failed on the surfaceless display";
    return EGL_NO_DISPLAY;
  }
  return display;
}

}  // namespace

EglContext::EglContext() {
  EGLDisplay display = SurfacelessDisplay(error_);
  // display_ is kept even when later steps fail; the destructor uses it only when a context
  // exists.
  if (display == EGL_NO_DISPLAY) return;
  display_ = display;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error_ = "EGL cannot bind the OpenGL API";
    return;
  }
  const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 4,
                            EGL_CONTEXT_MINOR_VERSION, 1,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                            EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
  if (context == EGL_NO_CONTEXT) {
    error_ = "cannot create an OpenGL 4.1 core context through EGL";
    return;
  }
  context_ = context;
  // A context that cannot be made current is destroyed at once, so valid() is false for it.
  if (!makeCurrent()) {
    eglDestroyContext(display, context);
    context_ = nullptr;
    error_ = "cannot make the EGL context current";
  }
}

EglContext::~EglContext() {
  if (context_) {
    // Releases first only when this context is current on the calling thread.
    if (eglGetCurrentContext() == context_) releaseCurrent();
    eglDestroyContext(display_, context_);
  }
  // The display is shared by every context of the process; it stays initialised.
}

bool EglContext::makeCurrent() const {
  return context_ && eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
}

// Uses whichever display is current on this thread, so it releases any current context, not only
// this one; with nothing current it does nothing.
void EglContext::releaseCurrent() {
  EGLDisplay display = eglGetCurrentDisplay();
  if (display != EGL_NO_DISPLAY) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

}  // namespace ffglhost
