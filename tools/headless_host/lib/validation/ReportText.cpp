// The text report of `ffglhost validate`: a line per check as it ends, the
// faults and notes once each, the verdict.
#include "validation/ReportFormats.h"

#include <algorithm>
#include <cstdio>

namespace ffglhost {

namespace {

// A check's status as the text report and the progress lines show it.
const char* StatusLabel(CheckStatus status) {
  switch (status) {
    case CheckStatus::Passed: return "PASS";
    case CheckStatus::Failed: return "FAIL";
    default: return "SKIP";
  }
}

// The plug-in's printing under its check, each line quoted; the JSON report
// has all of it.
std::string QuotedOutput(const std::string& output) {
  // At most 12 lines are quoted, but the count in the heading covers every line.
  constexpr int kLinesShown = 12;
  std::vector<std::string> lines;
  size_t at = 0;
  // Splits at each newline; a trailing newline adds no empty line, because the loop stops at the
  // end, while an empty line between two newlines is kept. E.g. "a\nb\n" gives 2 lines.
  while (at < output.size()) {
    const size_t end = output.find('\n', at);
    lines.push_back(output.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? output.size() : end + 1;
  }
  std::string text =
      "      printed by the plug-in (" + std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") + "):";
  for (size_t i = 0; i < lines.size() && i < kLinesShown; ++i) text += "\n        | " + lines[i];
  // E.g. 15 lines show the first 12 and "... 3 more".
  if (lines.size() > kLinesShown)
    text += "\n        | ... " + std::to_string(lines.size() - kLinesShown) + " more (all of it in --json)";
  return text;
}

}  // namespace

std::string FormatResultLine(const CheckResult& result) {
  char head[96];
  // The status is padded to 4 columns, the name to 27 and the time to 6 with one decimal, so the
  // lines align; a longer name pushes the rest right, and snprintf cuts a head longer than 95
  // characters.
  std::snprintf(head, sizeof head, "%-4s  %-27s %6.1f s  ", StatusLabel(result.status), result.name.c_str(),
                result.seconds);
  std::string line = head + result.detail;
  if (!result.notes.empty()) line += "\n      note: " + result.notes;
  if (!result.output.empty()) line += "\n" + QuotedOutput(result.output);
  if (!result.reproduce.empty()) line += "\n      reproduce: " + result.reproduce;
  return line;
}

std::string FormatProgressLine(const CheckResult& result) {
  const std::string line = std::string(StatusLabel(result.status)) + " " + result.name;
  // Only skipped and unavailable checks get their detail, in parentheses, as the reason.
  if (result.status != CheckStatus::Skipped && result.status != CheckStatus::Unavailable) return line;
  return line + " (" + result.detail + ")";
}

std::string FormatFindings(const ValidationReport& report) {
  std::string text;
  // Faults come first, then notes; a kind with no findings adds no heading.
  for (const bool faults : {true, false}) {
    const std::vector<ReportedFinding> found = FindingsAcrossChecks(report, faults);
    if (found.empty()) continue;
    const std::string count = std::to_string(found.size());
    text += faults ? count + (found.size() == 1 ? " distinct fault" : " distinct faults") +
                         ", each once with the checks that saw it:\n"
                   : count + (found.size() == 1 ? " note" : " notes") + " (no fault), each once:\n";
    // At most kMaxFindingsInSummary are listed and the rest are counted, e.g. 23 faults show 20
    // and "and 3 more".
    const size_t listed = std::min(found.size(), kMaxFindingsInSummary);
    for (size_t i = 0; i < listed; ++i) {
      const ReportedFinding& finding = found[i];
      text += "  " + std::to_string(i + 1) + ") " + finding.first.what + " [" +
              (finding.checks.size() > 1 ? std::to_string(finding.checks.size()) + " checks: " : "");
      for (size_t k = 0; k < finding.checks.size(); ++k) text += (k ? ", " : "") + finding.checks[k];
      text += "]";
      // Marks a fault that does not decide the verdict in this run.
      if (faults && !finding.judged) text += " (hardening, not judged; --strict judges it)";
      text += "\n";
    }
    if (found.size() > listed) text += "  and " + std::to_string(found.size() - listed) + " more\n";
  }
  return text;
}

std::string FormatKindHeading(CheckKind kind, bool strict) {
  switch (kind) {
    case CheckKind::Contract: return "Host contract (what hosts do and rely on; decides the exit code):";
    case CheckKind::Hardening:
      return strict ? "Hardening (calls no host makes; decides the exit code with --strict):"
                    : "Hardening (calls no host makes; reported apart, decides the exit code only with --strict):";
    // Every other kind is only reported.
    default: return "Reported (measured, never judged):";
  }
}

std::string FormatSummary(const ValidationReport& report) {
  double seconds = 0.0;
  for (const CheckResult& result : report.results) seconds += result.seconds;
  // Counts each status of one kind; unavailable checks are mentioned only when there are any.
  const auto group = [&report](CheckKind kind) {
    char text[96];
    std::snprintf(text, sizeof text, "%d passed, %d failed, %d skipped", report.Count(kind, CheckStatus::Passed),
                  report.Count(kind, CheckStatus::Failed), report.Count(kind, CheckStatus::Skipped));
    const int unavailable = report.Count(kind, CheckStatus::Unavailable);
    return std::string(text) +
           (unavailable ? ", " + std::to_string(unavailable) + " not available on this platform" : "");
  };
  std::string text = std::string(report.passed() ? "PASSED" : "FAILED") + ": host contract " +
                     group(CheckKind::Contract) + "; hardening " + group(CheckKind::Hardening);
  // The remark on judging appears only when a hardening check failed or was skipped.
  if (report.Count(CheckKind::Hardening, CheckStatus::Failed) +
          report.Count(CheckKind::Hardening, CheckStatus::Skipped) >
      0)
    text += report.strict ? " (judged: --strict)" : " (not judged; --strict judges it)";
  char tail[160];
  // The total time is the sum of the checks' own seconds; the seed is printed as an unsigned
  // 64-bit number so the run can be repeated.
  std::snprintf(tail, sizeof tail, "; %zu checks in %.1f s (level %d, seed %llu)", report.results.size(), seconds,
                report.level, static_cast<unsigned long long>(report.seed));
  return text + tail;
}

}  // namespace ffglhost
