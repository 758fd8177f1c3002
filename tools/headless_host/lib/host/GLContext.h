// The host's headless OpenGL 4.1 core context, whatever the platform: EGL on
// Mesa's surfaceless platform on Linux, WGL on a hidden window on Windows.
// Both classes have the same interface (valid, error, makeCurrent,
// releaseCurrent, handle).
#pragma once
#include <string>

#if defined(_WIN32)
#include "host/WglContext.h"
#else
#include "host/EglContext.h"
#endif

namespace ffglhost {

#if defined(_WIN32)
using GLContext = WglContext;
#else
using GLContext = EglContext;
#endif

// Loads the GL entry points once per process through GLEW. Needs a current
// context. GLEW answers "no GLX display" on a surfaceless context although it
// loaded every function; that one code counts as success when GL answers.
bool LoadGLFunctions(std::string* error = nullptr);

}  // namespace ffglhost
