/*
 * Provides this host's operating-system services on Windows, converting UTF-8 to UTF-16 at every
 * call into a wide API. When LoadLibraryExW refuses a plug-in, OpenLibrary adds a reason to the
 * system's message: WhyNotLoaded reads the DLL's headers through ReadLibraryImage and names either
 * a machine mismatch or the first import that cannot be found. MissingImport finds that import by
 * walking, recursively, the imports of the libraries beside the plug-in, and FindDependency looks
 * each one up in the loader's order.
 */
#include "system/HostPlatform.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "system/LibraryImage.h"

namespace ffglhost::os {

// Beside ffglhost.exe, as the release zip has them.
const char* const kExamplePluginPath = "KivLumivane.dll";

namespace {

// The first conversion only measures, and its MB_ERR_INVALID_CHARS makes it return 0 for text that
// is not valid UTF-8; such text is then read in the ANSI code page without that flag. Empty text
// returns early because a length of 0 would look like that failure.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0);
  const UINT codePage = size > 0 ? CP_UTF8 : CP_ACP;  // not UTF-8: the ANSI code page
  const DWORD flags = size > 0 ? MB_ERR_INVALID_CHARS : 0;
  const int length = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // std::max turns a failed measurement into an empty string instead of a negative size.
  std::wstring wide(static_cast<size_t>(std::max(length, 0)), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  // Measures first, then converts into a string of exactly that length.
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(std::max(length, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                      nullptr);
  return narrow;
}

// Formats a Windows error code as one line that callers can extend with ": reason".
std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message = length && buffer ? std::wstring(buffer, length) : L"";
  if (buffer) LocalFree(buffer);
  // Trailing line breaks and full stops are cut so that OpenLibrary can append its own ": ..." to
  // the message.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
    message.pop_back();
  // Some messages name their file as an insert ("%1"), which is not filled in.
  for (size_t at; (at = message.find(L"%1")) != std::wstring::npos;) message.replace(at, 2, L"the file");
  return (message.empty() ? std::string("Windows error") : Utf8(message)) + " (error " + std::to_string(code) + ")";
}

// The machine this ffglhost.exe is built for: the only kind of DLL it loads.
#if defined(_M_ARM64) || defined(__aarch64__)
constexpr ImageMachine kHostMachine = ImageMachine::Arm64;
#else
constexpr ImageMachine kHostMachine = ImageMachine::X64;
#endif

// An unreadable file yields an empty string, which ReadLibraryImage rejects.
std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// std::filesystem::equivalent compares file identity, so two spellings of the system folder match.
// Its error_code form turns a missing path into false instead of a throw.
bool InFolder(const std::filesystem::path& file, const std::wstring& folder) {
  std::error_code error;
  return !folder.empty() && std::filesystem::equivalent(file.parent_path(), std::filesystem::path(folder), error);
}

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  // A failed or truncated call gives an empty folder, and InFolder is then false for every file.
  return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

// Where the loader finds `name` for a library in `folder`: beside it first
// (LOAD_WITH_ALTERED_SEARCH_PATH), then the system's search path. An API
// set or a library already loaded is found without a file.
struct Found {
  bool found = false;
  std::filesystem::path file;  // empty when found without a file
};
// Looks a name up in order: API set names (found without a file), the library's own folder,
// SearchPathW's system search order, and finally libraries already loaded.
Found FindDependency(const std::filesystem::path& folder, const std::string& name) {
  const std::wstring wide = Wide(name);
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // rfind(prefix, 0) == 0 tests for a prefix; lowering the name first makes "API-MS-..." match as
  // well.
  if (lower.rfind("api-ms-", 0) == 0 || lower.rfind("ext-ms-", 0) == 0) return {true, {}};
  std::error_code error;
  if (std::filesystem::is_regular_file(folder / wide, error)) return {true, folder / wide};
  wchar_t path[MAX_PATH] = {};
  // SearchPathW returns the needed size when MAX_PATH is too short, so that case counts as not
  // found here.
  const DWORD length = SearchPathW(nullptr, wide.c_str(), nullptr, MAX_PATH, path, nullptr);
  if (length > 0 && length < MAX_PATH) return {true, std::filesystem::path(std::wstring(path, length))};
  if (GetModuleHandleW(wide.c_str())) return {true, {}};
  return {};
}

// The first import, searched through the libraries a plug-in brings along
// (not the system's own), that the loader cannot find: "a.dll" or
// "b.dll (imported by a.dll)"; "" when every one is found.
std::string MissingImport(const std::filesystem::path& library, std::set<std::wstring>& seen, int depth) {
  // The depth limit and the set of visited paths end chains of imports that loop or run deep.
  constexpr int kDeepest = 4;
  if (depth > kDeepest || !seen.insert(library.wstring()).second) return "";
  const std::optional<LibraryImage> image = ReadLibraryImage(ReadWhole(library));
  // A file that is no readable image reports nothing instead of a guess.
  if (!image) return "";
  const std::wstring system = SystemFolder();
  for (const std::string& name : image->imports) {
    const Found found = FindDependency(library.parent_path(), name);
    if (!found.found) return name;
    // Libraries in the system folder and those found without a file are not searched further; only
    // the plug-in's own libraries are.
    if (found.file.empty() || InFolder(found.file, system)) continue;
    // Example: a.dll imports b.dll beside it, and b.dll imports c.dll, which is found nowhere. The
    // call for b.dll returns "c.dll", and the call for a.dll returns "c.dll (imported by b.dll)";
    // callers further out keep that first importer.
    const std::string deeper = MissingImport(found.file, seen, depth + 1);
    if (!deeper.empty())
      return deeper + (deeper.find(" (imported by ") == std::string::npos
                           ? " (imported by " + Utf8(found.file.filename().wstring()) + ")"
                           : "");
  }
  return "";
}

// What LoadLibrary's bare message leaves out: why the format is bad, which
// library is missing.
std::string WhyNotLoaded(const std::filesystem::path& library, DWORD code) {
  // When the machine matches, the message is returned with no addition, since its reason cannot be
  // read from the headers.
  if (code == ERROR_BAD_EXE_FORMAT) {
    const std::optional<LibraryImage> image = ReadLibraryImage(ReadWhole(library));
    if (!image) return "the file is no Windows DLL";
    const std::string host = MachineName(static_cast<uint16_t>(kHostMachine));
    if (image->machine != static_cast<uint16_t>(kHostMachine))
      return "the plug-in is a " + MachineName(image->machine) + " DLL and this ffglhost.exe is " + host +
             ", which loads only " + host + " plug-ins (as " + host + " hosts do); use the plug-in's " + host +
             " build";
    return "";
  }
  if (code == ERROR_MOD_NOT_FOUND) {
    std::set<std::wstring> seen;
    // A fresh set for each failed load, so that every import is checked once in this search.
    const std::string missing = MissingImport(library, seen, 0);
    if (!missing.empty())
      return "it needs " + missing +
             ", which is neither beside it nor in the system folders or on PATH; "
             "put that DLL beside the plug-in";
  }
  return "";
}

}  // namespace

// The first wide argument is the program name, so copying starts at 1. If parsing fails, the
// narrow argv is used instead.
std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  // The mode is widened as well, because _wfopen takes wide text for both arguments.
  return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
}

void* OpenLibrary(const std::string& path, std::string& error) {
  // The full path, so that LoadLibrary never searches for a bare name; the
  // library's own folder is searched for its dependencies.
  const std::wstring full = std::filesystem::absolute(std::filesystem::path(Wide(path))).wstring();
  HMODULE module = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) {
    // Read at once, before the calls below can replace the thread's last error.
    const DWORD code = GetLastError();
    error = SystemMessage(code);
    const std::string why = WhyNotLoaded(std::filesystem::path(full), code);
    if (!why.empty()) error += ": " + why;
  }
  return module;
}

void* LibrarySymbol(void* library, const char* name) {
  // GetProcAddress returns a function pointer type; the cast gives this interface's untyped
  // pointer.
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

// FindFirstFileW returns bare names, so each is joined to the pattern's folder. Folders are
// skipped, and the list is sorted by its UTF-8 bytes.
std::vector<std::string> MatchingFiles(const std::string& pattern) {
  std::vector<std::string> files;
  const std::filesystem::path widePattern(Wide(pattern));
  const std::filesystem::path folder = widePattern.parent_path();
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(widePattern.c_str(), &found);
  // No match, or a folder that does not exist, gives an empty list.
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      files.push_back(Utf8((folder / found.cFileName).wstring()));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace ffglhost::os
