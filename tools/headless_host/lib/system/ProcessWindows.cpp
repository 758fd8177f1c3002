// Child processes on Windows: CreateProcessW with a command line quoted so
// that the child's runtime splits it back into exactly the given arguments;
// never through cmd.exe.
#include "system/Process.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// Ours, not the Win32 macros of the same names.
#undef SetEnvironmentVariable
#undef FindExecutable

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cwctype>

#include "system/HostError.h"

namespace ffglhost {

namespace {

std::wstring Wide(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(std::max(length, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(std::max(length, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                      nullptr);
  return narrow;
}

// One argument as CommandLineToArgvW and the C runtime read it back.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

// Our environment with the overrides, as a CreateProcessW block. Windows
// compares names without regard to case.
std::wstring EnvironmentBlock(const std::map<std::string, std::string>& overrides) {
  std::vector<std::wstring> names;
  for (const auto& [name, value] : overrides) names.push_back(Upper(Wide(name)));
  std::wstring block;
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
      const std::wstring text = entry;
      const std::wstring name = Upper(text.substr(0, text.find(L'=', 1)));
      if (std::find(names.begin(), names.end(), name) == names.end()) block += text + L'\0';
    }
    FreeEnvironmentStringsW(strings);
  }
  for (const auto& [name, value] : overrides) block += Wide(name + "=" + value) + L'\0';
  block += L'\0';
  return block;
}

std::string LastError() { return "Windows error " + std::to_string(GetLastError()); }

// A handle the child inherits; closed by the parent once the child started.
HANDLE InheritableFile(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(Wide(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A job object that ends every process in it when its last handle closes:
// a child that is stopped takes the processes it started with it, and none
// outlives this process. Null when the system refuses one (then only the
// child itself is stopped).
HANDLE KillOnCloseJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

}  // namespace

std::string FindExecutable(const std::string& name) {
  wchar_t found[MAX_PATH] = {};
  const DWORD length = SearchPathW(nullptr, Wide(name).c_str(), L".exe", MAX_PATH, found, nullptr);
  if (length == 0 || length >= MAX_PATH) return "";
  const DWORD attributes = GetFileAttributesW(found);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "";
  return Narrow(found);
}

std::string MissingToolMessage(const std::string& tool, const std::string& purpose) {
  return tool + " is not installed (not found on PATH); install it and add its folder to PATH to " + purpose;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const ProcessOptions& options) {
  std::wstring commandLine;
  AppendQuoted(commandLine, Wide(program));
  for (const std::string& argument : arguments) AppendQuoted(commandLine, Wide(argument));
  std::wstring environment = EnvironmentBlock(options.environment);

  std::vector<HANDLE> childEnds;  // closed here once the child has its copies
  auto closeChildEnds = [&] {
    for (HANDLE handle : childEnds)
      if (handle != INVALID_HANDLE_VALUE && handle) CloseHandle(handle);
    childEnds.clear();
  };
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = InheritableFile("NUL", false);
  childEnds.push_back(startup.hStdInput);
  HANDLE readEnd = nullptr;
  if (options.pipeStdout) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 20)) {
      closeChildEnds();
      throw HostError("cannot create a pipe: " + LastError());
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    startup.hStdOutput = writeEnd;
    childEnds.push_back(writeEnd);
  } else if (!options.stdoutFile.empty()) {
    startup.hStdOutput = InheritableFile(options.stdoutFile, true);
    childEnds.push_back(startup.hStdOutput);
  } else {
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  }
  if (!options.stderrFile.empty()) {
    startup.hStdError = InheritableFile(options.stderrFile, true);
    childEnds.push_back(startup.hStdError);
  } else {
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  }

  PROCESS_INFORMATION process{};
  // Started suspended, so that it is in its job before it can start another.
  const BOOL started = CreateProcessW(Wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED,
                                      environment.data(), nullptr, &startup, &process);
  const std::string reason = started ? "" : LastError();
  closeChildEnds();
  if (!started) {
    if (readEnd) CloseHandle(readEnd);
    throw HostError("cannot start " + program + ": " + reason);
  }
  if (HANDLE job = KillOnCloseJob()) {
    if (AssignProcessToJobObject(job, process.hProcess))
      job_ = job;
    else
      CloseHandle(job);
  }
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  processHandle_ = process.hProcess;
  pid_ = static_cast<int>(process.dwProcessId);
  if (readEnd) stdoutPipe_ = _open_osfhandle(reinterpret_cast<intptr_t>(readEnd), _O_RDONLY | _O_BINARY);
}

ChildProcess::~ChildProcess() {
  if (stdoutPipe_ >= 0) _close(stdoutPipe_);
  if (!finished_ && processHandle_) {
    // Closing the pipe ends a reader like ffmpeg; a child that still runs is stopped.
    if (WaitForSingleObject(processHandle_, 0) == WAIT_TIMEOUT) {
      TerminateProcess(processHandle_, 1);
      WaitForSingleObject(processHandle_, INFINITE);
    }
  }
  if (processHandle_) CloseHandle(processHandle_);
  if (job_) CloseHandle(job_);  // ends whatever the child started and left running
}

bool ChildProcess::ReadExactly(void* buffer, size_t size) {
  if (stdoutPipe_ < 0) return false;
  auto* bytes = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    const unsigned chunk = static_cast<unsigned>(std::min<size_t>(size - done, 1u << 30));
    const int n = _read(stdoutPipe_, bytes + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

int ChildProcess::ReadSome(char* buffer, size_t size, double seconds) {
  if (stdoutPipe_ < 0) return -1;
  // Anonymous pipes have no waiting read with a time limit: look, then nap.
  const HANDLE pipe = reinterpret_cast<HANDLE>(_get_osfhandle(stdoutPipe_));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return -1;  // closed by the child
    if (available > 0) {
      const int n = _read(stdoutPipe_, buffer, static_cast<unsigned>(std::min<size_t>(size, available)));
      return n > 0 ? n : -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) return 0;
    Sleep(10);
  }
}

int ChildProcess::Wait() {
  if (finished_) return exitCode_;
  if (stdoutPipe_ >= 0) {
    _close(stdoutPipe_);
    stdoutPipe_ = -1;
  }
  WaitForSingleObject(processHandle_, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(processHandle_, &code);
  finished_ = true;
  exitCode_ = static_cast<int>(code);
  return exitCode_;
}

std::optional<int> ChildProcess::WaitFor(double seconds) {
  if (finished_) return exitCode_;
  const DWORD milliseconds = static_cast<DWORD>(std::max(0.0, seconds) * 1000.0);
  if (WaitForSingleObject(processHandle_, milliseconds) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 1;
  GetExitCodeProcess(processHandle_, &code);
  finished_ = true;
  exitCode_ = static_cast<int>(code);
  return exitCode_;
}

void ChildProcess::Kill() {
  if (finished_ || !processHandle_) return;
  if (job_)
    TerminateJobObject(job_, 1);
  else
    TerminateProcess(processHandle_, 1);
}

int RunProcess(const std::string& program, const std::vector<std::string>& arguments, const ProcessOptions& options) {
  ChildProcess child(program, arguments, options);
  return child.Wait();
}

void SetEnvironmentVariable(const std::string& name, const std::string& value) {
  // The process environment, which a plug-in with its own C runtime reads too.
  ::SetEnvironmentVariableW(Wide(name).c_str(), Wide(value).c_str());
  _putenv_s(name.c_str(), value.c_str());
}

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace ffglhost
