// macOS: OpenGL.framework is not linked (no SDK is needed to build the
// plug-in); its context function is looked up by name like every GL entry
// point. No Carbon or AppKit: Documents is the one under the home folder.
#include "platform/Platform.h"

namespace platform {

const char* GLLibraryPath() { return "/System/Library/Frameworks/OpenGL.framework/Versions/Current/OpenGL"; }

void* CurrentGLContext() {
  using CurrentContextFunction = void* (*)();
  static const auto current =
      reinterpret_cast<CurrentContextFunction>(LibraryFunction(OpenLibrary(GLLibraryPath()), "CGLGetCurrentContext"));
  return current ? current() : nullptr;
}

std::filesystem::path DocumentsFolder() {
  const std::string home = EnvironmentVariable("HOME");
  if (home.empty()) return {};
  return home + "/Documents";
}

}  // namespace platform
