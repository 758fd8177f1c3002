#include <EGL/egl.h>
#include <GL/glx.h>

#include <fstream>

#include "platform/Platform.h"

namespace platform {

namespace {

// The value of XDG_DOCUMENTS_DIR in a user-dirs.dirs file: the last
// assignment wins, as when the shell reads it; "$HOME" at the start stands for
// the home folder; a value that is not absolute afterwards is ignored.
std::string DocumentsFromUserDirs(const std::string& file, const std::string& home) {
  std::ifstream in(file);
  std::string line, found;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string raw = line.substr(start + key.size());
    while (!raw.empty() && (raw.back() == '\r' || raw.back() == ' ' || raw.back() == '\t')) raw.pop_back();
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') raw = raw.substr(1, raw.size() - 2);
    std::string value;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
      value += raw[i];
    }
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
      if (home.empty()) continue;
      value = home + value.substr(5);
    }
    if (!value.empty() && value.front() == '/') found = value;
  }
  return found;
}

}  // namespace

void* CurrentGLContext() {
  // A host renders through EGL or GLX; whichever reports a context is the one.
  if (EGLContext egl = eglGetCurrentContext(); egl != EGL_NO_CONTEXT) return egl;
  if (GLXContext glx = glXGetCurrentContext()) return glx;
  return nullptr;
}

// The GL library of the vendor-neutral dispatch that the plug-in links.
const char* GLLibraryPath() { return "libOpenGL.so.0"; }

// Where the XDG user directories put Documents, else ~/Documents.
std::filesystem::path DocumentsFolder() {
  if (std::string xdg = EnvironmentVariable("XDG_DOCUMENTS_DIR"); !xdg.empty()) return xdg;
  const std::string home = EnvironmentVariable("HOME");
  std::string config = EnvironmentVariable("XDG_CONFIG_HOME");
  if (config.empty() || config.front() != '/') config = home.empty() ? "" : home + "/.config";
  if (!config.empty()) {
    if (std::string documents = DocumentsFromUserDirs(config + "/user-dirs.dirs", home); !documents.empty())
      return documents;
  }
  if (!home.empty()) return home + "/Documents";
  return {};
}

}  // namespace platform
