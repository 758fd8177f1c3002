// The reports of `ffglhost validate`: text as the checks end, JSON and JUnit XML.
#pragma once
#include <string>

#include "validation/ValidationReport.h"

namespace ffglhost {

// One line per check ("PASS  name  detail"); under it its notes, what the
// plug-in printed, and the reproduce command of a failure.
std::string FormatResultLine(const CheckResult& result);
// The progress line of a check as it ends, for a person watching a --json
// run: "pass name", "FAIL name", "SKIP name (why)".
std::string FormatProgressLine(const CheckResult& result);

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
