// The services that Linux and macOS share: standard error as the debug
// output, the environment through getenv, libraries through dlopen, UTF-8
// paths opened as they are. The Documents folder is each system's own.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <mutex>

#include "platform/Platform.h"

namespace platform {

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A folder name without trailing separators ("/" stays "/").
std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

void DebugOutput(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  std::fputc('\n', stderr);
}

void* OpenLibrary(const std::string& utf8Path) {
  // Never closed: entry points taken from it are used until the process ends.
  return utf8Path.empty() ? nullptr : dlopen(utf8Path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* LibraryFunction(void* library, const char* name) { return library && name ? dlsym(library, name) : nullptr; }

bool HasEnvironmentVariable(const char* name) { return std::getenv(name) != nullptr; }

std::string EnvironmentVariable(const char* name) { return Variable(name); }

std::vector<std::string> FindPerfFolders() {
  std::vector<std::string> folders;
  const auto add = [&folders](const std::string& documents) {
    if (documents.empty()) return;
    const std::string folder = WithoutTrailingSlash(documents) + (documents == "/" ? "KivFX/" : "/KivFX/");
    for (const std::string& known : folders)
      if (known == folder) return;
    folders.push_back(folder);
  };
  add(DocumentsFolder().string());
  if (const std::string home = Variable("HOME"); !home.empty()) add(WithoutTrailingSlash(home) + "/Documents");
  return folders;
}

std::vector<std::string> PerfFolders() {
  static std::mutex mutex;
  static std::vector<std::string> folders;
  std::lock_guard<std::mutex> lock(mutex);
  if (folders.empty()) folders = FindPerfFolders();
  return folders;
}

std::wstring Utf8ToWide(const std::string& text) {
  std::wstring wide;
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  bool valid = true;
  for (size_t i = 0; i < text.size() && valid;) {
    const unsigned char lead = byte(i);
    int extra = 0;
    char32_t code = 0, least = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, code = lead & 0x07, least = 0x10000;
    } else {
      valid = false;
      break;
    }
    if (i + extra >= text.size() && extra > 0) {  // cut off at the end
      valid = false;
      break;
    }
    for (int k = 1; k <= extra; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
    if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) valid = false;
    wide += static_cast<wchar_t>(code);
    i += 1 + extra;
  }
  if (valid) return wide;
  // Not UTF-8: each byte stands for itself, as in Latin-1.
  wide.clear();
  for (size_t i = 0; i < text.size(); ++i) wide += static_cast<wchar_t>(byte(i));
  return wide;
}

bool PathExists(const std::string& utf8Path) {
  struct stat status;
  return !utf8Path.empty() && stat(utf8Path.c_str(), &status) == 0;
}

std::FILE* OpenFile(const std::string& utf8Path, const char* mode) {
  return utf8Path.empty() ? nullptr : std::fopen(utf8Path.c_str(), mode);
}

bool LocalTime(std::time_t time, std::tm& local) { return localtime_r(&time, &local) != nullptr; }

}  // namespace platform
