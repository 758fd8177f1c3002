// The few services that differ between operating systems. One implementation
// per platform sits beside this header; the build picks the right one.
#pragma once
#include <filesystem>
#include <string>

namespace platform {

// Handle of the GL context current on this thread, or nullptr when none.
// Unique per live context; the program cache and the target pool key on it.
void* CurrentGLContext();

// Writes a message to the platform's debug output channel (a debugger's log on
// Windows, standard error elsewhere).
void DebugOutput(const std::string& message);

// The user's Documents folder, or an empty path when it cannot be found.
std::filesystem::path DocumentsFolder();

// The value of an environment variable, and whether it is present at all.
bool HasEnvironmentVariable(const char* name);
std::string EnvironmentVariable(const char* name);

}  // namespace platform
