// Child processes (ffmpeg, and on Windows the validator's checks) started
// with an argument vector, never through a shell, so no file name is ever
// parsed as a command.
#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ffglhost {

// The full path of `name` found on PATH (as executable), or "" when absent.
std::string FindExecutable(const std::string& name);

// The message for a tool that is not installed, e.g. "ffmpeg is not installed
// (not found on PATH); install it (apt-get install ffmpeg) to <purpose>".
std::string MissingToolMessage(const std::string& tool, const std::string& purpose);

// A file path as ffmpeg must be given it: "file:" first, so that no name is
// taken for a protocol ("pipe:", "http:").
inline std::string FfmpegFilePath(const std::string& path) { return "file:" + path; }

struct ProcessOptions {
  bool pipeStdout = false;       // read the child's standard output through Read()
  std::string stdoutFile;        // or send it to this file ("" = inherit)
  std::string stderrFile;        // "" = inherit
  std::map<std::string, std::string> environment;  // added to (or replacing in) ours
};

class ChildProcess {
 public:
  // Starts `program` (a path) with `arguments` (argv[1..]). Throws HostError.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const ProcessOptions& options = {});
  // Stops a child that is still running and reaps it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Reads exactly `size` bytes of the piped standard output; false at the end
  // of the stream (a partial block at the end counts as the end).
  bool ReadExactly(void* buffer, size_t size);
  // Reads what the piped standard output holds, waiting at most `seconds`
  // for something to come: the bytes read, 0 when nothing came in time, -1
  // at the end of the stream.
  int ReadSome(char* buffer, size_t size, double seconds);
  // Waits for the end; the exit code, or 128 + signal.
  int Wait();
  // Waits at most `seconds` for the end; its exit code (as Wait gives it),
  // or nothing while the child still runs.
  std::optional<int> WaitFor(double seconds);
  // Stops the child at once (on Windows with every process it started);
  // Wait then gives its exit code.
  void Kill();

 private:
  int pid_ = -1;
  int stdoutPipe_ = -1;           // a C runtime file descriptor on every platform
  void* processHandle_ = nullptr;  // Windows: the child's process handle
  void* job_ = nullptr;            // Windows: the job object the child runs in
  bool finished_ = false;
  int exitCode_ = 0;
};

// Runs a program to its end; its exit code.
int RunProcess(const std::string& program, const std::vector<std::string>& arguments,
               const ProcessOptions& options = {});

// Sets a variable in this process's environment (seen by a plug-in loaded later).
void SetEnvironmentVariable(const std::string& name, const std::string& value);

// Whether standard error is a terminal (progress then updates one line in place).
bool StandardErrorIsTerminal();

}  // namespace ffglhost
