// Where a check of `ffglhost validate` runs: a child process of its own, so
// that a crash or a hang of the plug-in ends that check only. The child
// reports on a channel of lines (ValidationChecks.h: RunCheckHere); the
// runner reads them as they come. One implementation per platform: a forked
// child on POSIX, the same executable started again for the one check on
// Windows (`ffglhost validate-check`).
#pragma once
#include <functional>
#include <string>

#include "validation/ValidationChecks.h"

namespace ffglhost {

struct CheckProcessEnd {
  bool timedOut = false;  // stopped after reporting nothing for the silence limit
  std::string crash;      // how it crashed ("Segmentation fault (signal 11)"), or ""
  int exitCode = 0;       // its exit code when it neither crashed nor was stopped
  std::string output;     // what the plug-in printed on standard output and error, kept apart from the report
};

// Of the plug-in's printing, at most this much is kept per check; the rest is counted.
constexpr size_t kMaxPluginOutput = 16 * 1024;

// Collects the plug-in's printing up to kMaxPluginOutput, as UTF-8 text.
class PluginOutput {
 public:
  void Add(const char* bytes, size_t size);
  // The text kept (a byte that is no UTF-8 as '?'), with a last line saying
  // how much more there was.
  std::string Text() const;

 private:
  std::string kept_;
  size_t dropped_ = 0;
};

// Runs `check` in a child process and hands each line it reports (without
// the line break) to `onLine` as it comes; stops the child when it has
// reported nothing for `silenceSeconds` (a call that never returns). A slow
// check that goes on reporting runs to its end.
CheckProcessEnd RunCheckProcess(const CheckDefinition& check, const ValidateOptions& options, double silenceSeconds,
                                const std::function<void(const std::string&)>& onLine);

// A word of a command as this platform's shell reads it back (quoted when it
// holds anything but safe characters), for the command that repeats a check.
std::string CommandWord(const std::string& word);

// In a process started for one check: standard output becomes the report
// channel, and what would have gone there (the plug-in's own printing) goes
// to standard error, which the runner keeps apart. A crash ends the process
// at once, with no dialog.
ReportChannel TakeReportChannel();

}  // namespace ffglhost
