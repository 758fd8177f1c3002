#include "platform/Platform.h"

#include <OpenGL/OpenGL.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

void* CurrentGLContext() { return CGLGetCurrentContext(); }

void DebugOutput(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  std::fputc('\n', stderr);
}

std::filesystem::path DocumentsFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / "Documents";
  return {};
}

bool HasEnvironmentVariable(const char* name) { return std::getenv(name) != nullptr; }

std::string EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace platform
