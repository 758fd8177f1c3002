// What a run of `ffglhost validate` found: a result per check, how it ended
// and what it saw, the verdict, and each fault and note across checks.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ffglhost {

constexpr int kDefaultLevel = 5;

// How a check ended. A check that cannot run on this platform is not
// available: skipped with its reason and never judged, --strict included.
// A measurement (a reported check) has no Failed: when it cannot measure, it
// is Skipped with the reason.
enum class CheckStatus { Passed, Failed, Skipped, Unavailable };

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
  std::string name;  // "parameters.string-buffers"
  CheckKind kind = CheckKind::Contract;
  CheckStatus status = CheckStatus::Skipped;
  std::string detail;     // what was checked or measured; the reason when it failed or was skipped
  std::string reproduce;  // the command that runs this check alone with the same seed
  std::string notes;      // findings that are no fault (a convention of the ecosystem), or ""
  double seconds = 0.0;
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
  int Count(CheckKind kind, CheckStatus status) const;
  // Whether a result decides the verdict.
  bool Judged(const CheckResult& result) const;
  // Passed when no judged check failed or was skipped.
  bool passed() const;
};

// One fault (or note) of a report as the summary names it: once, with every
// check that saw it, whatever their kind.
struct ReportedFinding {
  Finding first;                    // as first seen
  std::vector<std::string> checks;  // the checks that saw it, in the order they ran
  bool judged = false;              // a check that saw it decides the verdict
};
// The faults of the failed checks (or the notes of all), by what they are.
std::vector<ReportedFinding> FindingsAcrossChecks(const ValidationReport& report, bool faults);

}  // namespace ffglhost
