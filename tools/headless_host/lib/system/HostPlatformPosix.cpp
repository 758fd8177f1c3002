/*
 * Provides this host's operating-system services through POSIX calls. Arguments are taken from
 * argv unchanged, files open through fopen, plug-ins are loaded and queried with dlopen, dlsym and
 * dlclose, and glob lists the files that match a pattern.
 */
#include "system/HostPlatform.h"

#include <dlfcn.h>
#include <glob.h>

#include <filesystem>

namespace ffglhost::os {

const char* const kExamplePluginPath = "build/KivLumivane.so";

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  // Skips the program name; an argc of 0 gives an empty list, and argc 3 gives two strings.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

void* OpenLibrary(const std::string& path, std::string& error) {
  // A bare file name would make dlopen search the library path instead.
  const std::string loadPath = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW resolves every symbol now, so an unresolved one fails the load here rather than at
  // its first call; RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded later.
  void* handle = dlopen(loadPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    error = reason ? reason : "unknown reason";
  }
  return handle;
}

void* LibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

void CloseLibrary(void* library) { dlclose(library); }

std::vector<std::string> MatchingFiles(const std::string& pattern) {
  std::vector<std::string> files;
  glob_t matches{};
  // A pattern with no match makes glob return nonzero and the list stay empty. Without
  // GLOB_NOSORT, glob returns names already sorted, and folders are dropped.
  if (glob(pattern.c_str(), 0, nullptr, &matches) == 0)
    for (size_t i = 0; i < matches.gl_pathc; ++i)
      if (std::filesystem::is_regular_file(matches.gl_pathv[i])) files.push_back(matches.gl_pathv[i]);
  // Runs whether or not glob succeeded.
  globfree(&matches);
  return files;
}

}  // namespace ffglhost::os
