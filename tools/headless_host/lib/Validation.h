// `ffglhost validate`: a battery of named checks that holds any FFGL 2.x
// plug-in to what hosts rely on. Every check runs in a child process of its
// own, so that a crash or a hang of the plug-in is one failed check (with the
// seed that reproduces it), never the end of the validator.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ffglhost {

struct ValidateOptions {
  std::string plugin;
  int level = 5;                   // 1 (about 10 s) .. 10 (a long soak); scales the counts
  uint64_t seed = 1;               // every random choice follows from it
  std::vector<std::string> only;   // check names or group prefixes ("lifecycle"); empty: all
};

constexpr int kMinLevel = 1;
constexpr int kMaxLevel = 10;
constexpr int kDefaultLevel = 5;

enum class CheckStatus { Passed, Failed, Skipped };

struct CheckResult {
  std::string name;        // "parameters.string-buffers"
  CheckStatus status = CheckStatus::Skipped;
  std::string detail;      // what was checked or measured; the reason when it failed or was skipped
  std::string reproduce;   // the command that runs this check alone with the same seed
  double seconds = 0.0;
};

struct ValidationReport {
  std::string plugin;
  int level = kDefaultLevel;
  uint64_t seed = 1;
  std::vector<CheckResult> results;
  int Count(CheckStatus status) const;
  // Passed when no check failed or was skipped.
  bool passed() const { return Count(CheckStatus::Passed) == static_cast<int>(results.size()); }
};

// The names of every check, in the order they run.
std::vector<std::string> CheckNames();

// Runs the checks that `options.only` selects (throws UsageError when it
// selects none); `onResult` hears each result as it comes.
ValidationReport Validate(const ValidateOptions& options,
                          const std::function<void(const CheckResult&)>& onResult = {});

// One line per check ("PASS  name  detail"); the reproduce command under a failure.
std::string FormatResultLine(const CheckResult& result);
std::string FormatSummary(const ValidationReport& report);
std::string FormatJson(const ValidationReport& report);

}  // namespace ffglhost
