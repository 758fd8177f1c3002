// macOS: the 1.1 functions that GLEW declares but does not load, defined here
// (hidden, like everything but the two exports) as calls through the table
// that LoadGLOnce fills from OpenGL.framework. Nothing GL is left for the
// linker, so the plug-in links without the framework. Before the table is
// filled a call does nothing and answers zero.
#if defined(__APPLE__)
#include "ffgl/GLCoreEntryPoints.h"

#define KIV_GL_CORE_FORWARD(result, name, parameters, arguments) \
  extern "C" result GLAPIENTRY name parameters {                 \
    using Result = result;                                       \
    const auto function = ffgl::ProcessGLCoreEntryPoints().name; \
    return function ? function arguments : Result();             \
  }
KIV_GL_CORE_ENTRY_POINTS(KIV_GL_CORE_FORWARD)
#undef KIV_GL_CORE_FORWARD
#endif
