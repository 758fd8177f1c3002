#include "platform/Platform.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

namespace platform {

void* CurrentGLContext() { return wglGetCurrentContext(); }

void DebugOutput(const std::string& message) {
  OutputDebugStringA(message.c_str());
  OutputDebugStringA("\n");
}

std::filesystem::path DocumentsFolder() {
  // shell32 is loaded by name so that a plain effect library does not need it.
  using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
  HMODULE shell = LoadLibraryA("shell32.dll");
  if (!shell) return {};
  std::filesystem::path result;
  auto getPath = reinterpret_cast<GetFolderPath>(reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathW")));
  wchar_t buffer[MAX_PATH] = {};
  constexpr int kPersonalFolder = 0x0005;  // CSIDL_PERSONAL
  if (getPath && SUCCEEDED(getPath(nullptr, kPersonalFolder, nullptr, 0, buffer))) result = buffer;
  FreeLibrary(shell);
  return result;
}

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

}  // namespace platform
