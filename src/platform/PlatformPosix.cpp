// The services that Linux and macOS share: standard error as the debug
// output, the environment through getenv, Documents under the home folder.
#include <cstdio>
#include <cstdlib>

#include "platform/Platform.h"

namespace platform {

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
