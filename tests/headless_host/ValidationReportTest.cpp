// The validator's report where a check cannot run on this platform (the GL
// faults outside Linux): skipped with its reason, never judged, so that it
// neither passes nor fails a plug-in, --strict included; and counted apart in
// the summary, the JSON and the JUnit report.
#include <gtest/gtest.h>

#include "validation/Validation.h"

namespace {

using ffglhost::CheckKind;
using ffglhost::CheckResult;
using ffglhost::CheckStatus;
using ffglhost::ValidationReport;

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

CheckResult Result(const char* name, CheckKind kind, CheckStatus status, bool unavailable = false) {
  CheckResult result;
  result.name = name;
  result.kind = kind;
  result.status = status;
  result.unavailable = unavailable;
  result.detail = unavailable ? ffglhost::kUnavailableDetail : "checked";
  if (unavailable) result.notes = "needs Linux";
  return result;
}

ValidationReport Report(bool strict, CheckStatus hardening) {
  ValidationReport report;
  report.plugin = "plugin.dll";
  report.strict = strict;
  report.results = {Result("library.load", CheckKind::Contract, CheckStatus::Passed),
                    Result("hardening.odd-values", CheckKind::Hardening, hardening),
                    Result("hardening.gl-faults", CheckKind::Hardening, CheckStatus::Skipped, true)};
  return report;
}

TEST(ValidationReportTest, ACheckNotAvailableHereIsNeverJudged) {
  for (const bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "strict" : "not strict");
    const ValidationReport passing = Report(strict, CheckStatus::Passed);
    EXPECT_FALSE(passing.Judged(passing.results[2]));
    EXPECT_TRUE(passing.passed());
    // A skipped check that could run (the library did not load) still fails a strict run.
    EXPECT_EQ(Report(strict, CheckStatus::Skipped).passed(), !strict);
  }
}

TEST(ValidationReportTest, ACheckNotAvailableHereIsCountedApartInEveryReport) {
  const ValidationReport report = Report(true, CheckStatus::Passed);
  EXPECT_EQ(report.Count(CheckKind::Hardening, CheckStatus::Skipped), 0);
  EXPECT_EQ(report.Unavailable(CheckKind::Hardening), 1);
  const std::string summary = ffglhost::FormatSummary(report);
  EXPECT_TRUE(Contains(summary,
                       "PASSED: host contract 1 passed, 0 failed, 0 skipped; hardening 1 passed, 0 failed, "
                       "0 skipped, 1 not available on this platform;"))
      << summary;
  EXPECT_FALSE(Contains(summary, "(judged: --strict)")) << summary;
  const std::string line = ffglhost::FormatResultLine(report.results[2]);
  EXPECT_EQ(line.rfind("SKIP  hardening.gl-faults", 0), 0u) << line;
  EXPECT_TRUE(Contains(line, "not available on this platform\n      note: needs Linux")) << line;
  EXPECT_FALSE(Contains(line, "reproduce")) << line;
  const std::string json = ffglhost::FormatJson(report);
  EXPECT_TRUE(Contains(json, R"("name": "hardening.gl-faults", "kind": "hardening", "status": "skip")")) << json;
  EXPECT_TRUE(Contains(json, R"("available": false, "notes": "needs Linux")")) << json;
  EXPECT_TRUE(Contains(json, R"("passed": true)")) << json;
  const std::string junit = ffglhost::FormatJUnit(report);
  EXPECT_TRUE(Contains(junit, R"(failures="0" errors="0" skipped="1")")) << junit;
  EXPECT_TRUE(Contains(junit, R"(<skipped message="not available on this platform"/>)")) << junit;
}

}  // namespace
