/*
 * Runs child programs through posix_spawn. ChildProcess starts the program with stdin from
 * /dev/null and stdout piped back, written to a file or inherited. The caller reads the pipe with
 * ReadExactly or ReadSome, then reaps the child with Wait or WaitFor, which set finished_ and keep
 * the exit code for later calls. The destructor kills and reaps a child still running before it
 * closes the pipe, and RunProcess starts a child and waits for it in one call.
 */
#include "system/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "system/HostError.h"

// The parent's environment, which each child receives as a copy with overrides applied.
extern char** environ;

namespace ffglhost {

namespace {

// Each override replaces the parent's entry of that name and is appended at the end; other entries
// are kept in order. An entry without '=' takes its whole text as its name.
std::vector<std::string> Environment(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (!overrides.count(name)) entries.push_back(text);
  }
  for (const auto& [name, value] : overrides) entries.push_back(name + "=" + value);
  return entries;
}

// The pointers point into `texts`, so they hold only while those strings live unchanged. The final
// null ends the list as exec requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// posix_spawn's file actions, freed however the start ends.
struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

}  // namespace

std::string FindExecutable(const std::string& name) {
  // A name with a slash is checked as given; only a bare name is searched on PATH.
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = std::getenv("PATH");
  if (!path) return "";
  std::stringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // Empty PATH entries are skipped, and the first regular executable file found wins.
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + name;
    struct stat status {};
    if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return "";
}

std::string MissingToolMessage(const std::string& tool, const std::string& purpose) {
  return tool + " is not installed (not found on PATH); install it (apt-get install " + tool + ") to " + purpose;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const ProcessOptions& options) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envp = Environment(options.environment);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envPointers = Pointers(envp);

  FileActions files;
  int pipeEnds[2] = {-1, -1};
  // With stdin on /dev/null, the child never waits for terminal input.
  posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (options.pipeStdout) {
    // O_CLOEXEC keeps the original pipe descriptors out of the child; dup2 gives the child its own
    // stdout copy without that flag.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw HostError(std::string("cannot create a pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_adddup2(&files.actions, pipeEnds[1], STDOUT_FILENO);
  } else if (!options.stdoutFile.empty()) {
    posix_spawn_file_actions_addopen(&files.actions, STDOUT_FILENO, options.stdoutFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (!options.stderrFile.empty())
    posix_spawn_file_actions_addopen(&files.actions, STDERR_FILENO, options.stderrFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);

  pid_t pid = -1;
  // posix_spawn does not search PATH, so `program` must be a path, such as one from
  // FindExecutable.
  const int error = posix_spawn(&pid, program.c_str(), &files.actions, nullptr, argvPointers.data(), envPointers.data());
  // The parent closes its write end so that reads see end-of-file once the child exits; this
  // happens whether or not the start succeeded.
  if (pipeEnds[1] >= 0) close(pipeEnds[1]);
  if (error != 0) {
    if (pipeEnds[0] >= 0) close(pipeEnds[0]);
    throw HostError("cannot start " + program + ": " + std::strerror(error));
  }
  pid_ = pid;
  stdoutPipe_ = pipeEnds[0];
}

ChildProcess::~ChildProcess() {
  if (!finished_ && pid_ > 0) {
    // A child still running now is no longer wanted (a video left before its
    // end): it is stopped before its pipe closes, so that it does not report
    // the closed pipe as an error of its own.
    int status = 0;
    // WNOHANG returns 0 while the child runs; a child that has already exited is reaped by this
    // same call.
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  if (stdoutPipe_ >= 0) close(stdoutPipe_);
}

// Loops over partial reads until `size` bytes have arrived. End-of-file or an error returns false,
// and the bytes read by then stay in the buffer.
bool ChildProcess::ReadExactly(void* buffer, size_t size) {
  if (stdoutPipe_ < 0) return false;
  auto* bytes = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = read(stdoutPipe_, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Returns 0 on a timeout or an interrupted poll, -1 with no pipe, at end-of-file or on an error,
// and otherwise the count read. Example: 0.25 s waits 250 ms; negative seconds do not wait.
int ChildProcess::ReadSome(char* buffer, size_t size, double seconds) {
  if (stdoutPipe_ < 0) return -1;
  pollfd ready{stdoutPipe_, POLLIN, 0};
  const int got = poll(&ready, 1, static_cast<int>(std::max(0.0, seconds) * 1000.0));
  if (got < 0) return errno == EINTR ? 0 : -1;
  if (got == 0) return 0;
  ssize_t n;
  while ((n = read(stdoutPipe_, buffer, size)) < 0 && errno == EINTR) {
  }
  return n > 0 ? static_cast<int>(n) : -1;
}

namespace {

int ExitCode(int status) {
  // Example: a normal exit with 3 gives 3, and a child killed by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

int ChildProcess::Wait() {
  if (finished_) return exitCode_;
  // The read end closes before waiting, so a child still writing to a full pipe gets an error
  // instead of blocking forever.
  if (stdoutPipe_ >= 0) {
    close(stdoutPipe_);
    stdoutPipe_ = -1;
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  finished_ = true;
  exitCode_ = ExitCode(status);
  return exitCode_;
}

// Polls every 10 ms until the deadline and leaves the pipe open. It returns nothing on a timeout
// or a waitpid error, and a later Wait can still reap the child.
std::optional<int> ChildProcess::WaitFor(double seconds) {
  if (finished_) return exitCode_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
      finished_ = true;
      exitCode_ = ExitCode(status);
      return exitCode_;
    }
    if (ended < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    usleep(10000);
  }
}

void ChildProcess::Kill() {
  // Only sends the signal; the child is reaped by Wait, WaitFor or the destructor.
  if (!finished_ && pid_ > 0) kill(pid_, SIGKILL);
}

int RunProcess(const std::string& program, const std::vector<std::string>& arguments, const ProcessOptions& options) {
  ChildProcess child(program, arguments, options);
  return child.Wait();
}

void SetEnvironmentVariable(const std::string& name, const std::string& value) {
  // The 1 replaces a value that is already set.
  setenv(name.c_str(), value.c_str(), 1);
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace ffglhost
