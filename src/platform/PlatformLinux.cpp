#include "platform/Platform.h"

#include <EGL/egl.h>
#include <GL/glx.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

void* CurrentGLContext() {
  // A host renders through EGL or GLX; whichever reports a context is the one.
  if (EGLContext egl = eglGetCurrentContext(); egl != EGL_NO_CONTEXT) return egl;
  if (GLXContext glx = glXGetCurrentContext()) return glx;
  return nullptr;
}

void DebugOutput(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  std::fputc('\n', stderr);
}

std::filesystem::path DocumentsFolder() {
  if (const char* xdg = std::getenv("XDG_DOCUMENTS_DIR"); xdg && *xdg) return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / "Documents";
  return {};
}

bool HasEnvironmentVariable(const char* name) { return std::getenv(name) != nullptr; }

std::string EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace platform
