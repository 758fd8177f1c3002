// The host's operating-system services besides the GL context and child
// processes: the command line, opening files, loading a plug-in library and
// listing files that match a pattern. Paths and arguments are UTF-8
// throughout. One implementation per platform sits beside this header.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace ffglhost::os {

// The program's arguments after its name, in UTF-8. On Windows they come from
// the wide command line: argv there is in the ANSI code page, which loses
// every letter outside it.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// std::fopen for a UTF-8 path (the wide file functions on Windows); null
// when it cannot be opened.
std::FILE* OpenFile(const std::string& path, const char* mode);

// A plug-in path as this platform's build names it, for messages that show one.
extern const char* const kExamplePluginPath;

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
