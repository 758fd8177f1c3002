#include "platform/Platform.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// UTF-16 to UTF-8; "" when the text cannot be converted.
std::string WideToUtf8(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return "";
  std::string utf8(static_cast<size_t>(length), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], length, nullptr, nullptr) != length) return "";
  utf8.resize(static_cast<size_t>(length - 1));  // without the terminator
  return utf8;
}

// The user's Documents folder as UTF-8, asked of the shell once per process;
// "" when shell32, its folder function or the answer is missing. shell32 is
// loaded by name so that a plain effect library does not need it.
const std::string& DocumentsUtf8() {
  static std::string documents;
  static bool tried = false;
  if (tried) return documents;
  tried = true;
  using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
  HMODULE shell = LoadLibraryA("shell32.dll");
  if (!shell) return documents;
  auto getPath = reinterpret_cast<GetFolderPath>(reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathW")));
  wchar_t buffer[MAX_PATH] = {};
  constexpr int kPersonalFolder = 0x0005;  // CSIDL_PERSONAL
  constexpr DWORD kCurrentPath = 0;        // SHGFP_TYPE_CURRENT
  if (getPath && SUCCEEDED(getPath(nullptr, kPersonalFolder, nullptr, kCurrentPath, buffer)))
    documents = WideToUtf8(buffer);
  FreeLibrary(shell);
  return documents;
}

}  // namespace

void* CurrentGLContext() { return wglGetCurrentContext(); }

void DebugOutput(const std::string& message) {
  OutputDebugStringA(message.c_str());
  OutputDebugStringA("\n");
}

std::filesystem::path DocumentsFolder() { return std::filesystem::path(Utf8ToWide(DocumentsUtf8())); }

bool HasEnvironmentVariable(const char* name) {
  // The size asked for counts the terminator, so an empty value still answers 1.
  return GetEnvironmentVariableA(name, nullptr, 0) > 0;
}

std::string EnvironmentVariable(const char* name) {
  DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
  if (size == 0) return "";
  std::vector<char> buffer(size);
  GetEnvironmentVariableA(name, buffer.data(), size);
  return buffer.data();
}

std::vector<std::string> FindPerfFolders() {
  std::vector<std::string> folders;
  if (const std::string& documents = DocumentsUtf8(); !documents.empty()) folders.push_back(documents + "\\KivFX\\");
  // Narrow values in the system code page; Utf8ToWide falls back to it.
  for (const char* variable : {"OneDrive", "USERPROFILE", "PUBLIC"}) {
    if (HasEnvironmentVariable(variable)) folders.push_back(EnvironmentVariable(variable) + "\\Documents\\KivFX\\");
  }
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
  if (text.empty()) return L"";
  const int size = static_cast<int>(text.size());
  UINT codePage = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  int length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
  if (length <= 0) {
    codePage = CP_ACP;
    flags = 0;
    length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (length <= 0) return L"";
  }
  std::wstring wide(static_cast<size_t>(length), L'\0');
  if (MultiByteToWideChar(codePage, flags, text.data(), size, &wide[0], length) != length) return L"";
  return wide;
}

bool PathExists(const std::string& utf8Path) {
  const std::wstring path = Utf8ToWide(utf8Path);
  struct _stat64 status;
  return !path.empty() && _wstat64(path.c_str(), &status) == 0;
}

std::FILE* OpenFile(const std::string& utf8Path, const char* mode) {
  const std::wstring path = Utf8ToWide(utf8Path);
  const std::wstring wideMode = Utf8ToWide(mode ? mode : "");
  if (path.empty() || wideMode.empty()) return nullptr;
  return _wfopen(path.c_str(), wideMode.c_str());
}

bool LocalTime(std::time_t time, std::tm& local) { return localtime_s(&local, &time) == 0; }

const char* GLLibraryPath() { return "opengl32.dll"; }

void* OpenLibrary(const std::string& utf8Path) {
  // Never freed: entry points taken from it are used until the process ends.
  return utf8Path.empty() ? nullptr : reinterpret_cast<void*>(LoadLibraryW(Utf8ToWide(utf8Path).c_str()));
}

void* LibraryFunction(void* library, const char* name) {
  if (!library || !name) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace platform
