// A check in a process of its own on Windows, which has no fork: this same
// executable started again (`ffglhost validate-check CHECK PLUGIN ...`), its
// standard output a pipe that carries the report. A crash is the exception
// code the child ended with; a child that outlives its time is stopped with
// every process it started (ChildProcess runs it in a job object). What the
// plug-in prints goes to the child's standard error, a file of the runner's.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "validation/CheckProcess.h"
#include "system/HostError.h"
#include "system/Process.h"

namespace ffglhost {

namespace {

std::string Narrow(const std::wstring& wide) {
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(), size, nullptr, nullptr);
  return narrow;
}

std::string ThisExecutable() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) throw HostError("cannot find the path of ffglhost.exe to start a check");
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return Narrow(path);
}

// The exceptions a plug-in ends a process with, by the names Windows gives them.
std::string ExceptionName(uint32_t code) {
  struct Known {
    uint32_t code;
    const char* name;
  };
  static constexpr Known kKnown[] = {
      {0xC0000005u, "access violation"},
      {0xC00000FDu, "stack overflow"},
      {0xC0000094u, "integer division by zero"},
      {0xC0000095u, "integer overflow"},
      {0xC000001Du, "illegal instruction"},
      {0xC0000096u, "privileged instruction"},
      {0xC0000006u, "in-page error"},
      {0xC000008Cu, "array bounds exceeded"},
      {0xC000008Eu, "floating-point division by zero"},
      {0xC0000090u, "invalid floating-point operation"},
      {0xC0000374u, "heap corruption"},
      {0xC0000409u, "stack buffer overrun (fast fail)"},
      {0x80000003u, "breakpoint"},
      {0xE06D7363u, "uncaught C++ exception (Visual C++)"},
  };
  for (const Known& known : kKnown)
    if (known.code == code) return known.name;
  return "exception";
}

// Whether an exit code is an exception's: NTSTATUS errors and warnings, and
// Visual C++'s exception code.
bool IsExceptionCode(uint32_t code) {
  return (code & 0xC0000000u) == 0xC0000000u || code == 0x80000003u || code == 0xE06D7363u;
}

LONG WINAPI EndOnException(EXCEPTION_POINTERS* exception) {
  // The exception code becomes the exit code, which names the crash to the runner.
  TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

// Starts the child, trying again a few times: under load Wine now and then
// refuses a process start (ERROR_INTERNAL_ERROR) that succeeds a moment later.
ChildProcess StartChild(const std::string& program, const std::vector<std::string>& arguments,
                        const ProcessOptions& options) {
  constexpr int kTries = 4;
  for (int attempt = 1;; ++attempt) {
    try {
      return ChildProcess(program, arguments, options);
    } catch (const HostError&) {
      if (attempt == kTries) throw;
      Sleep(250 * attempt);
    }
  }
}

// A file for one check's printing, named after this process and the check's
// turn, removed when the check is done (it is ours alone).
class TemporaryFile {
 public:
  TemporaryFile() {
    static unsigned turn = 0;
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) throw HostError("cannot find the folder for temporary files");
    path_ = std::wstring(folder, length) + L"ffglhost-check-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++turn) + L".txt";
  }
  ~TemporaryFile() { DeleteFileW(path_.c_str()); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  std::string path() const { return Narrow(path_); }
  // What was written into it, up to kMaxPluginOutput.
  std::string Read() const {
    PluginOutput output;
    HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) output.Add(chunk, got);
    CloseHandle(file);
    return output.Text();
  }

 private:
  std::wstring path_;
};

}  // namespace

CheckProcessEnd RunCheckProcess(const CheckDefinition& check, const ValidateOptions& options, double silenceSeconds,
                                const std::function<void(const std::string&)>& onLine) {
  std::vector<std::string> arguments = {"validate-check",
                                        check.name,
                                        options.plugin,
                                        "--level",
                                        std::to_string(options.level),
                                        "--seed",
                                        std::to_string(options.seed)};
  if (!options.audio.empty()) arguments.insert(arguments.end(), {"--audio", options.audio});
  // The plug-in's printing (the child's standard error) goes to a file of our own, read after the end.
  const TemporaryFile printed;
  ProcessOptions pipe;
  pipe.pipeStdout = true;
  pipe.stderrFile = printed.path();
  std::fflush(nullptr);
  ChildProcess child = StartChild(ThisExecutable(), arguments, pipe);
  CheckProcessEnd end;
  // A check reports before each step: a silence this long is a call that never returns.
  const auto silence =
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(silenceSeconds));
  auto deadline = std::chrono::steady_clock::now() + silence;
  const auto secondsLeft = [&deadline] {
    return std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
  };
  std::string buffer;
  for (;;) {
    const double left = secondsLeft();
    if (left <= 0.0) {
      end.timedOut = true;
      break;
    }
    char chunk[4096];
    const int got = child.ReadSome(chunk, sizeof chunk, std::min(left, 1.0));
    if (got < 0) break;
    buffer.append(chunk, static_cast<size_t>(got));
    if (got > 0) deadline = std::chrono::steady_clock::now() + silence;
    size_t lineEnd;
    while ((lineEnd = buffer.find('\n')) != std::string::npos) {
      onLine(buffer.substr(0, lineEnd));
      buffer.erase(0, lineEnd + 1);
    }
  }
  // The report channel closed: the child is ending (or closed it and hangs).
  if (!end.timedOut && !child.WaitFor(std::max(0.0, secondsLeft()))) end.timedOut = true;
  if (end.timedOut) child.Kill();
  const uint32_t code = static_cast<uint32_t>(child.Wait());
  end.output = printed.Read();
  if (end.timedOut) return end;
  if (IsExceptionCode(code)) {
    char text[64];
    std::snprintf(text, sizeof text, " (exception 0x%08X)", static_cast<unsigned>(code));
    end.crash = ExceptionName(code) + text;
  } else {
    end.exitCode = static_cast<int>(code);
  }
  return end;
}

std::string CommandWord(const std::string& word) {
  // cmd.exe and PowerShell both read a path with spaces back from double
  // quotes; Windows paths hold no double quote.
  if (!word.empty() &&
      word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./\\+=:,@") ==
          std::string::npos)
    return word;
  return "\"" + word + "\"";
}

ReportChannel TakeReportChannel() {
  // No error dialog and no debugger: a crash ends the process with its code.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(EndOnException);
  std::fflush(stdout);
  const int fd = _dup(_fileno(stdout));
  if (fd < 0) throw HostError("cannot take standard output as the report channel");
  _setmode(fd, _O_BINARY);
  // A plug-in loaded after this (with its own C runtime, too) prints to standard error.
  _dup2(_fileno(stderr), _fileno(stdout));
  SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
  return [fd](const std::string& line) {
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
      const int written = _write(fd, data, static_cast<unsigned>(left));
      if (written <= 0) return;
      data += written;
      left -= static_cast<size_t>(written);
    }
  };
}

}  // namespace ffglhost
