// `ffglhost validate`: a battery of named checks that holds any FFGL 2.x
// plug-in to what hosts rely on. Every check runs in a child process of its
// own (CheckProcess.h), so that a crash or a hang of the plug-in is one
// failed check (with the seed that reproduces it), never the end of the
// validator.
//
// Two kinds of check: the host contract (what real hosts do and rely on)
// decides the verdict; hardening (calls no host makes: unknown instances,
// indices past the end, NaN values, null records, lying texture records,
// absurd sizes) is reported apart and decides the verdict only when strict.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "validation/ReportFormats.h"
#include "validation/ValidationReport.h"

namespace ffglhost {

struct ValidateOptions {
  std::string plugin;
  int level = 5;                   // 1 (about 10 s) .. 10 (a long soak); scales the counts
  uint64_t seed = 1;               // every random choice follows from it
  std::vector<std::string> only;   // check names, group prefixes ("lifecycle") or kinds; empty: all
  bool strict = false;             // hardening failures decide the verdict too
  std::string audio;               // WAV fed to FFT buffer parameters in the frames; "": the test tone
};

constexpr int kMinLevel = 1;
constexpr int kMaxLevel = 10;

// The names of every check, in the order they run.
std::vector<std::string> CheckNames();
// The kind of a check by its name (contract when unknown).
CheckKind KindOf(const std::string& name);

// The child side of a check that runs as a process of its own
// (`ffglhost validate-check`, what the Windows runner starts): runs the named
// check with these options and reports on standard output. Throws UsageError
// for an unknown check.
void RunCheckAsChild(const std::string& check, const ValidateOptions& options);

// Runs the checks that `options.only` selects (throws UsageError when it
// selects none); `onResult` hears each result as it comes.
ValidationReport Validate(const ValidateOptions& options,
                          const std::function<void(const CheckResult&)>& onResult = {});

}  // namespace ffglhost
