// The few services that differ between operating systems. One implementation
// per platform sits beside this header; the build picks the right one.
#pragma once
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Handle of the GL context current on this thread, or nullptr when none.
// Unique per live context; the program cache and the target pool key on it.
void* CurrentGLContext();

// The system's OpenGL library, as OpenLibrary takes it: the framework's binary
// on macOS, where no GL library is linked and every entry point is looked up
// at run time.
const char* GLLibraryPath();

// Opens a shared library by its UTF-8 path (or a name the system's loader
// searches for) and keeps it loaded for the life of the process, so that
// functions taken from it stay valid; nullptr when it cannot be opened.
void* OpenLibrary(const std::string& utf8Path);
// The address of the function `name` in a library from OpenLibrary; nullptr
// when the library has none of that name or `library` is nullptr.
void* LibraryFunction(void* library, const char* name);

// Writes a message to the platform's debug output channel (a debugger's log on
// Windows, standard error elsewhere).
void DebugOutput(const std::string& message);

// The user's Documents folder, or an empty path when it cannot be found.
std::filesystem::path DocumentsFolder();

// The value of an environment variable, and whether it is present at all.
bool HasEnvironmentVariable(const char* name);
std::string EnvironmentVariable(const char* name);

// The KivFX folders where the diagnostics look for their "perf_on" marker and
// write "perf.log", in the order they are tried, each a UTF-8 path ending in
// a path separator. Nothing checks that they exist and nothing creates them.
// Built on the first call and kept for the life of the process (built again
// only while it is empty): a later change of the environment is not seen.
// Safe to call from several threads at once.
std::vector<std::string> PerfFolders();
// The same list built afresh from the environment as it is now.
std::vector<std::string> FindPerfFolders();

// A UTF-8 path in the form the wide file functions take: strict UTF-8, and
// when the text is not valid UTF-8, the system's narrow code page instead
// (bytes taken as Latin-1 where there is none). Empty text gives "".
std::wstring Utf8ToWide(const std::string& text);

// Whether the file status of a UTF-8 path can be read (the path exists).
bool PathExists(const std::string& utf8Path);
// std::fopen for a UTF-8 path; nullptr when it cannot be opened.
std::FILE* OpenFile(const std::string& utf8Path, const char* mode);

// The local calendar time of `time`; false when it cannot be converted.
bool LocalTime(std::time_t time, std::tm& local);

}  // namespace platform
