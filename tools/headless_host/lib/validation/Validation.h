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
#include <utility>
#include <vector>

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
constexpr int kDefaultLevel = 5;

enum class CheckStatus { Passed, Failed, Skipped };

// Contract checks decide the verdict; hardening checks only when strict;
// reported checks (measurements) never.
enum class CheckKind { Contract, Hardening, Reported };

// "contract", "hardening", "reported".
const char* CheckKindName(CheckKind kind);

// At most this many distinct faults are listed per check; the rest are counted.
constexpr int kMaxFaultsListed = 5;

// A fault or a note as a check reports it: what it is, and where it was seen
// when that is not in `what` already. The summary names a fault by `what`
// alone, so that one fault seen in several checks is one line there; a
// check's line tells apart the host calls it was seen after.
struct Finding {
  Finding(std::string what) : what(std::move(what)) {}
  Finding(const char* what) : what(what) {}
  Finding(std::string situation, std::string what, std::string call = "")
      : what(std::move(what)), situation(std::move(situation)), call(std::move(call)) {}
  std::string what;       // "GL_BLEND is enabled"
  std::string situation;  // "in frame 1 at 64x36", or ""
  std::string call;       // the host call it was seen after: "process frame (code 17)", or ""
  // "after call situation: what", as a check's line shows it.
  std::string Text() const {
    const std::string where = call.empty() ? situation : "after " + call + (situation.empty() ? "" : " " + situation);
    return where.empty() ? what : where + ": " + what;
  }
};

// Two findings are one when their texts differ only in their numbers (frame,
// size, pixel, value), so that one fault seen in every frame is one line:
// the text with each number as '#'.
std::string FindingShape(const std::string& text);

// A distinct finding of a check: the first of its shape, and how often it came.
struct SeenFinding {
  Finding finding;
  int count = 1;
};

struct CheckResult {
  std::string name;        // "parameters.string-buffers"
  CheckKind kind = CheckKind::Contract;
  CheckStatus status = CheckStatus::Skipped;
  std::string detail;      // what was checked or measured; the reason when it failed or was skipped
  std::string reproduce;   // the command that runs this check alone with the same seed
  std::string notes;       // findings that are no fault (a convention of the ecosystem), or ""
  double seconds = 0.0;
  bool unavailable = false;  // the check cannot run on this platform: skipped, never judged
  std::vector<SeenFinding> faults;  // every distinct fault, the reason it ended included, as first seen
  std::vector<SeenFinding> noted;   // every distinct note
  std::string output;               // what the plug-in printed (stdout and stderr) while the check ran
};

// The detail of a check that cannot run on this platform; its notes say why.
constexpr const char* kUnavailableDetail = "not available on this platform";

struct ValidationReport {
  std::string plugin;
  int level = kDefaultLevel;
  uint64_t seed = 1;
  bool strict = false;
  std::vector<CheckResult> results;
  int Count(CheckStatus status) const;
  // Checks that cannot run on this platform are not counted as skipped here.
  int Count(CheckKind kind, CheckStatus status) const;
  int Unavailable(CheckKind kind) const;
  // Whether a result decides the verdict.
  bool Judged(const CheckResult& result) const;
  // Passed when no judged check failed or was skipped.
  bool passed() const;
};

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

// One line per check ("PASS  name  detail"); under it its notes, what the
// plug-in printed, and the reproduce command of a failure.
std::string FormatResultLine(const CheckResult& result);
// The progress line of a check as it ends, for a person watching a --json
// run: "pass name", "FAIL name", "SKIP name (why)".
std::string FormatProgressLine(const CheckResult& result);

// One fault (or note) of a report as the summary names it: once, with every
// check that saw it, whatever their kind.
struct ReportedFinding {
  Finding first;                    // as first seen
  std::vector<std::string> checks;  // the checks that saw it, in the order they ran
  bool judged = false;              // a check that saw it decides the verdict
};
// The faults of the failed checks (or the notes of all), by what they are.
std::vector<ReportedFinding> FindingsAcrossChecks(const ValidationReport& report, bool faults);
// At most this many are listed in the summary.
constexpr size_t kMaxFindingsInSummary = 20;
// The lines above the verdict: each distinct fault once with the checks that
// saw it, then each note; "" when there are none.
std::string FormatFindings(const ValidationReport& report);
// The heading printed above the first result of each kind.
std::string FormatKindHeading(CheckKind kind, bool strict);
std::string FormatSummary(const ValidationReport& report);
std::string FormatJson(const ValidationReport& report);
// JUnit XML for a CI's test view: one test case per check (class name
// "ffglhost.validate.<kind>"). A check that decides the verdict and failed is
// a <failure> with its text and the command that repeats it; a hardening
// failure that does not decide it (no --strict) is <skipped> with the same
// text, so that the test view agrees with the exit code; notes and details
// go to <system-out>.
std::string FormatJUnit(const ValidationReport& report);

}  // namespace ffglhost
