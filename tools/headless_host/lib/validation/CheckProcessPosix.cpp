// A check in a forked child: it inherits the loaded validator as it is and
// reports on a pipe; what the plug-in prints comes on a second pipe; a crash
// is the signal that ended it.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

#include "validation/CheckProcess.h"
#include "system/HostError.h"

namespace ffglhost {

namespace {

void WriteAll(int fd, const std::string& text) {
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t written = write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    left -= static_cast<size_t>(written);
  }
}

std::string SignalName(int signal) {
  const char* name = strsignal(signal);
  return std::string(name ? name : "signal") + " (signal " + std::to_string(signal) + ")";
}

}  // namespace

CheckProcessEnd RunCheckProcess(const CheckDefinition& check, const ValidateOptions& options, double silenceSeconds,
                                const std::function<void(const std::string&)>& onLine) {
  int report[2], printed[2];
  if (pipe(report) != 0) throw HostError("cannot create a pipe for a check");
  if (pipe(printed) != 0) {
    close(report[0]);
    close(report[1]);
    throw HostError("cannot create a pipe for a check");
  }
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw HostError("cannot start a child process for a check");
  if (pid == 0) {
    close(report[0]);
    close(printed[0]);
    // The plug-in's own printing goes to its own pipe, so that standard
    // output stays the report (and valid JSON with --json).
    dup2(printed[1], STDOUT_FILENO);
    dup2(printed[1], STDERR_FILENO);
    close(printed[1]);
    // Unbuffered, as standard error is, so that the two keep their order.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const int fd = report[1];
    RunCheckHere(check, options, [fd](const std::string& line) { WriteAll(fd, line); });
    _exit(0);
  }
  close(report[1]);
  close(printed[1]);
  CheckProcessEnd end;
  PluginOutput output;
  std::string buffer;
  // A check reports before each step: a silence this long is a call that never returns.
  const auto silence =
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(silenceSeconds));
  auto deadline = std::chrono::steady_clock::now() + silence;
  bool reportOpen = true, printedOpen = true;
  char chunk[4096];
  // Reads what one pipe holds; false at its end.
  const auto drain = [&chunk](int fd, const std::function<void(const char*, size_t)>& take) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) return true;
    if (got <= 0) return false;
    take(chunk, static_cast<size_t>(got));
    return true;
  };
  while (reportOpen) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      end.timedOut = true;
      break;
    }
    pollfd p[2] = {{report[0], POLLIN, 0}, {printedOpen ? printed[0] : -1, POLLIN, 0}};
    const int ready = poll(p, 2, static_cast<int>(std::min<long>(left.count(), 1000)));
    if (ready <= 0) continue;
    if (p[1].revents)
      printedOpen = drain(printed[0], [&output](const char* bytes, size_t size) { output.Add(bytes, size); });
    if (p[0].revents)
      reportOpen = drain(report[0], [&](const char* bytes, size_t size) {
        buffer.append(bytes, size);
        deadline = std::chrono::steady_clock::now() + silence;
        size_t lineEnd;
        while ((lineEnd = buffer.find('\n')) != std::string::npos) {
          onLine(buffer.substr(0, lineEnd));
          buffer.erase(0, lineEnd + 1);
        }
      });
  }
  close(report[0]);
  if (end.timedOut) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The child is gone: the rest of its printing is in the pipe (unless a
  // process it started holds the pipe open, which is not waited for).
  while (printedOpen) {
    pollfd p{printed[0], POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
    printedOpen = drain(printed[0], [&output](const char* bytes, size_t size) { output.Add(bytes, size); });
  }
  close(printed[0]);
  end.output = output.Text();
  if (!end.timedOut) {
    if (WIFSIGNALED(status))
      end.crash = SignalName(WTERMSIG(status));
    else
      end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return end;
}

std::string CommandWord(const std::string& word) {
  if (!word.empty() &&
      word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./+=:,@") ==
          std::string::npos)
    return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ReportChannel TakeReportChannel() {
  std::fflush(stdout);
  const int fd = dup(STDOUT_FILENO);
  if (fd < 0) throw HostError("cannot take standard output as the report channel");
  dup2(STDERR_FILENO, STDOUT_FILENO);
  return [fd](const std::string& line) { WriteAll(fd, line); };
}

}  // namespace ffglhost
