/*
 * Runs the selected checks one at a time, each in a forked child that reports through a pipe in
 * tab-separated lines. The parent reads until the child closes the pipe or the deadline passes,
 * kills it on timeout, reaps it, and turns timeout, signal or the pass and fail lines into a
 * CheckResult. A failed check that needs no library makes later checks that need one be skipped.
 * The rest formats results as text lines, a summary and JSON.
 */
#include "Validation.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

#include "HostError.h"
#include "PluginLibrary.h"
#include "ValidationChecks.h"

namespace ffglhost {

namespace {

// Built once, on first use, as the library checks followed by the host checks; that order is both
// the run order and the order of CheckNames.
const std::vector<CheckDefinition>& AllChecks() {
  static const std::vector<CheckDefinition> checks = [] {
    std::vector<CheckDefinition> list;
    AddLibraryChecks(list);
    AddHostChecks(list);
    return list;
  }();
  return checks;
}

// Without --only everything runs; otherwise a name matches exactly or by a prefix followed by a
// dot, so lifecycle selects lifecycle.load but not lifecycles.load.
bool Selected(const ValidateOptions& options, const std::string& name) {
  if (options.only.empty()) return true;
  for (const std::string& wanted : options.only)
    if (name == wanted || name.rfind(wanted + ".", 0) == 0) return true;
  return false;
}

// One line of the child's report: no line breaks or tabs inside.
std::string OneLine(const std::string& text) {
  std::string line = text;
  for (char& c : line)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return line;
}

// Loops because write may take only part of the text; on an error it stops, and the parent then
// reports a check without a result.
void WriteAll(int fd, const std::string& text) {
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t written = write(fd, data, left);
    if (written <= 0) return;
    data += written;
    left -= static_cast<size_t>(written);
  }
}

// Each check gets its own random sequence from the seed and its name, so that
// running one check alone repeats exactly what it did in the full run.
uint64_t CheckSeed(uint64_t seed, const std::string& name) {
  // Folds each byte of the name into the hash by xor then multiply, so the value depends only on
  // the name and the seed, not on which other checks run.
  uint64_t hash = 1469598103934665603ull;
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return seed ^ hash;
}

// The child: runs the check and writes "S\t<step>" lines while it works,
// then "P\t<note>" or "F\t<reason>".
[[noreturn]] void RunChild(const CheckDefinition& check, const ValidateOptions& options, int fd) {
  // The plug-in's own printing goes to standard error, so that standard
  // output stays the report (and valid JSON with --json).
  dup2(STDERR_FILENO, STDOUT_FILENO);
  // The step callback writes each step at once, so the last step reaches the parent even if the
  // plug-in crashes right after it.
  CheckContext context{options, std::mt19937_64(CheckSeed(options.seed, check.name)),
                       [fd](const std::string& step) { WriteAll(fd, "S\t" + OneLine(step) + "\n"); }};
  std::string line;
  try {
    line = "P\t" + OneLine(check.run(context)) + "\n";
  } catch (const std::exception& error) {
    line = "F\t" + OneLine(error.what()) + "\n";
  } catch (...) {
    line = "F\tan exception that is no std::exception\n";
  }
  WriteAll(fd, line);
  // _exit skips stdio's own flushing, so whatever the child still buffers is flushed here.
  std::fflush(nullptr);
  // _exit also keeps the child from running destructors and atexit handlers it inherited; the exit
  // code stays 0 and the report line carries the result.
  _exit(0);
}

std::string SignalName(int signal) {
  const char* name = strsignal(signal);
  // SignalName(11) gives text like Segmentation fault (signal 11); a null from strsignal falls
  // back to the word signal.
  return std::string(name ? name : "signal") + " (signal " + std::to_string(signal) + ")";
}

// Runs one check in a child process and waits for it at most `timeoutSeconds`.
CheckResult RunCheck(const CheckDefinition& check, const ValidateOptions& options, double timeoutSeconds) {
  CheckResult result;
  result.name = check.name;
  const auto start = std::chrono::steady_clock::now();
  int fds[2];
  if (pipe(fds) != 0) throw HostError("cannot create a pipe for a check");
  // Flushed before fork, or text buffered in the parent would be written a second time by the
  // child.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw HostError("cannot start a child process for a check");
  if (pid == 0) {
    close(fds[0]);
    RunChild(check, options, fds[1]);
  }
  // The parent drops its copy of the write end, so read returns 0 once the child exits or dies.
  close(fds[1]);
  std::string buffer, lastStep, outcome;
  bool timedOut = false;
  const auto deadline = start + std::chrono::duration<double>(timeoutSeconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    // Waits at most one second per round so the deadline is checked again; the remaining time is
    // capped before the cast to int.
    const int ready = poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 1000)));
    if (ready < 0 && errno == EINTR) continue;
    // An interrupted or empty poll just loops, and so does any other poll error, until the
    // deadline.
    if (ready <= 0) continue;
    char chunk[4096];
    const ssize_t got = read(fds[0], chunk, sizeof chunk);
    if (got <= 0) break;
    buffer.append(chunk, static_cast<size_t>(got));
    size_t end;
    // Only complete lines are taken; a partial line waits in the buffer for the next read. Any
    // line not starting with S and a tab is the outcome, the last one winning.
    while ((end = buffer.find('\n')) != std::string::npos) {
      const std::string line = buffer.substr(0, end);
      buffer.erase(0, end + 1);
      if (line.rfind("S\t", 0) == 0) lastStep = line.substr(2);
      else outcome = line;
    }
  }
  close(fds[0]);
  // Only a timed-out child is killed; otherwise the pipe closed because the child is ending by
  // itself.
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string during = lastStep.empty() ? "" : " during: " + lastStep;
  // Verdicts in order: timeout, a killing signal, then the P or F line; a normal exit with
  // neither, as from exit(3) inside the plug-in, reports exit code 3.
  if (timedOut) {
    result.status = CheckStatus::Failed;
    char text[64];
    std::snprintf(text, sizeof text, "did not finish within %.0f s", timeoutSeconds);
    result.detail = text + during;
  } else if (WIFSIGNALED(status)) {
    result.status = CheckStatus::Failed;
    result.detail = "the plug-in crashed: " + SignalName(WTERMSIG(status)) + during;
  } else if (outcome.rfind("P\t", 0) == 0) {
    result.status = CheckStatus::Passed;
    result.detail = outcome.substr(2);
  } else if (outcome.rfind("F\t", 0) == 0) {
    result.status = CheckStatus::Failed;
    result.detail = outcome.substr(2);
  } else {
    result.status = CheckStatus::Failed;
    result.detail = "the check ended without a result (exit code " +
                    std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")" + during;
  }
  return result;
}

// A path as a shell reads it back: quoted when it holds anything but safe characters.
std::string ShellWord(const std::string& word) {
  // A word made only of these characters passes as is; otherwise it goes in single quotes, each
  // quote inside becoming '\'' , so it's becomes 'it'\''s' and an empty word becomes ''.
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./+=:,@") ==
                           std::string::npos)
    return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ReproduceCommand(const ValidateOptions& options, const std::string& name) {
  return "ffglhost validate " + ShellWord(options.plugin) + " --level " + std::to_string(options.level) + " --seed " +
         std::to_string(options.seed) + " --only " + name;
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

const char* StatusWord(CheckStatus status) {
  switch (status) {
    case CheckStatus::Passed: return "pass";
    case CheckStatus::Failed: return "fail";
    default: return "skip";
  }
}

}  // namespace

int ValidationReport::Count(CheckStatus status) const {
  int count = 0;
  for (const CheckResult& result : results) count += result.status == status;
  return count;
}

std::vector<std::string> CheckNames() {
  std::vector<std::string> names;
  for (const CheckDefinition& check : AllChecks()) names.push_back(check.name);
  return names;
}

ValidationReport Validate(const ValidateOptions& options, const std::function<void(const CheckResult&)>& onResult) {
  if (options.level < kMinLevel || options.level > kMaxLevel)
    throw UsageError("validate: --level must be 1..10, not " + std::to_string(options.level));
  std::vector<const CheckDefinition*> selected;
  for (const CheckDefinition& check : AllChecks())
    if (Selected(options, check.name)) selected.push_back(&check);
  if (selected.empty()) {
    std::string names;
    for (const std::string& name : CheckNames()) names += " " + name;
    throw UsageError("validate: --only selects no check; the checks are:" + names);
  }
  ValidationReport report;
  report.plugin = options.plugin;
  report.level = options.level;
  report.seed = options.seed;
  // A hang is a failure too. The limit grows with the counts of the level and
  // leaves room for a software renderer on a busy machine under sanitizers.
  const double timeoutSeconds = 300.0 + 60.0 * options.level;
  bool loaded = true;
  for (const CheckDefinition* check : selected) {
    CheckResult result;
    // Once a check that needs no library has failed, each later check that needs it is skipped
    // without a child process.
    if (check->needsLibrary && !loaded) {
      result.name = check->name;
      result.status = CheckStatus::Skipped;
      result.detail = "the library did not load";
    } else {
      // At level 5 each check gets 300 + 300 = 600 s; at level 10, 900 s.
      result = RunCheck(*check, options, timeoutSeconds);
    }
    // Only failures get a reproduce command; a skipped check has nothing to repeat.
    if (result.status == CheckStatus::Failed) result.reproduce = ReproduceCommand(options, check->name);
    // Whether the library loads is known before any check runs: the other
    // checks are skipped when it does not.
    if (!check->needsLibrary && result.status == CheckStatus::Failed) loaded = false;
    report.results.push_back(result);
    // The callback gets a reference into results, valid only during the call since the next
    // push_back may move the vector.
    if (onResult) onResult(report.results.back());
  }
  return report;
}

std::string FormatResultLine(const CheckResult& result) {
  char head[96];
  // Status in 4 columns, the name padded to 27 and seconds to 6 with one decimal; a longer name
  // pushes the rest right, and snprintf cuts the head at 95 characters.
  std::snprintf(head, sizeof head, "%-4s  %-27s %6.1f s  ",
                result.status == CheckStatus::Passed ? "PASS" : result.status == CheckStatus::Failed ? "FAIL" : "SKIP",
                result.name.c_str(), result.seconds);
  std::string line = head + result.detail;
  if (!result.reproduce.empty()) line += "\n      reproduce: " + result.reproduce;
  return line;
}

std::string FormatSummary(const ValidationReport& report) {
  const int passed = report.Count(CheckStatus::Passed), failed = report.Count(CheckStatus::Failed),
            skipped = report.Count(CheckStatus::Skipped);
  double seconds = 0.0;
  // The total is the sum of the checks' own times, so time spent between checks is left out.
  for (const CheckResult& result : report.results) seconds += result.seconds;
  char text[256];
  std::snprintf(text, sizeof text, "%s: %d passed, %d failed, %d skipped of %zu checks in %.1f s (level %d, seed %llu)",
                report.passed() ? "PASSED" : "FAILED", passed, failed, skipped, report.results.size(), seconds,
                report.level, static_cast<unsigned long long>(report.seed));
  return text;
}

std::string FormatJson(const ValidationReport& report) {
  std::string json = "{\n  \"plugin\": " + JsonText(report.plugin) + ",\n  \"level\": " + std::to_string(report.level) +
                     ",\n  \"seed\": " + std::to_string(report.seed) +
                     ",\n  \"passed\": " + (report.passed() ? "true" : "false") + ",\n  \"checks\": [";
  for (size_t i = 0; i < report.results.size(); ++i) {
    const CheckResult& result = report.results[i];
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", result.seconds);
    json += std::string(i ? "," : "") + "\n    {\"name\": " + JsonText(result.name) + ", \"status\": \"" +
            StatusWord(result.status) + "\", \"seconds\": " + seconds + ", \"detail\": " + JsonText(result.detail);
    // The reproduce key appears only on failed checks, as in the text output.
    if (!result.reproduce.empty()) json += ", \"reproduce\": " + JsonText(result.reproduce);
    json += "}";
  }
  json += "\n  ]\n}\n";
  return json;
}

}  // namespace ffglhost
