// The host's operating-system services besides the GL context and child
// processes: loading a plug-in library and listing files that match a
// pattern. One implementation per platform sits beside this header.
#pragma once
#include <string>
#include <vector>

namespace ffglhost::os {

// Loads a shared library (a .so or a .dll); null on failure, with the
// system's reason in `error`.
void* OpenLibrary(const std::string& path, std::string& error);
// An exported symbol of a loaded library, or null.
void* LibrarySymbol(void* library, const char* name);
void CloseLibrary(void* library);

// The regular files matching a wildcard pattern (* and ? in the last part),
// sorted by name.
std::vector<std::string> MatchingFiles(const std::string& pattern);

}  // namespace ffglhost::os
