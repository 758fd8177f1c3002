// The validator's report: where a check cannot run on this platform (the GL
// faults outside Linux) it is skipped with its reason, never judged, so that
// it neither passes nor fails a plug-in, --strict included, and counted apart
// in the summary, the JSON and the JUnit report; one fault is one line of the
// summary, whichever checks saw it; the messages of a check's process arrive
// as they were sent.
#include <gtest/gtest.h>

#include "validation/CheckMessage.h"
#include "validation/CheckProcess.h"
#include "validation/Validation.h"

namespace {

using ffglhost::CheckKind;
using ffglhost::CheckResult;
using ffglhost::CheckStatus;
using ffglhost::Finding;
using ffglhost::SeenFinding;
using ffglhost::ValidationReport;

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

CheckResult Result(const char* name, CheckKind kind, CheckStatus status) {
  CheckResult result;
  result.name = name;
  result.kind = kind;
  result.status = status;
  const bool unavailable = status == CheckStatus::Unavailable;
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
                    Result("hardening.gl-faults", CheckKind::Hardening, CheckStatus::Unavailable)};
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
  EXPECT_EQ(report.Count(CheckKind::Hardening, CheckStatus::Unavailable), 1);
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

TEST(ValidationReportTest, ProgressLinesSaySkipForChecksThatDidNotRun) {
  CheckResult notLoaded = Result("lifecycle.viewports", CheckKind::Contract, CheckStatus::Skipped);
  notLoaded.detail = "the library did not load";
  const struct {
    CheckResult result;
    const char* line;
  } cases[] = {
      {Result("library.load", CheckKind::Contract, CheckStatus::Passed), "PASS library.load"},
      {Result("library.load", CheckKind::Contract, CheckStatus::Failed), "FAIL library.load"},
      {Result("hardening.gl-faults", CheckKind::Hardening, CheckStatus::Unavailable),
       "SKIP hardening.gl-faults (not available on this platform)"},
      {notLoaded, "SKIP lifecycle.viewports (the library did not load)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ffglhost::FormatProgressLine(c.result), c.line);
}

// A texture left bound on unit 0, seen in three checks of both kinds and at
// many situations, is one line naming the three; a fault seen only by a
// hardening check says it is not judged; notes are grouped the same way.
TEST(ValidationReportTest, OneFaultIsOneLineOfTheSummaryWhicheverChecksSawIt) {
  const Finding left("after process frame (code 17) at 64x36", "GL_TEXTURE_BINDING_2D on unit 0 is 5, not 0");
  const Finding leftElsewhere("after instantiate (code 18) in cycle 2", "GL_TEXTURE_BINDING_2D on unit 0 is 7, not 0");
  const Finding crash("during: set time (code 20) to nan", "the plug-in crashed: Segmentation fault (signal 11)");
  const Finding note("after process frame (code 17)", "the read framebuffer binding is the host's draw framebuffer 3");
  ValidationReport report;
  report.results = {Result("lifecycle.viewports", CheckKind::Contract, CheckStatus::Failed),
                    Result("lifecycle.cycles", CheckKind::Contract, CheckStatus::Failed),
                    Result("hardening.odd-values", CheckKind::Hardening, CheckStatus::Failed),
                    Result("frames.top-left", CheckKind::Contract, CheckStatus::Passed)};
  report.results[0].faults = {SeenFinding{left, 12}};
  report.results[0].noted = {SeenFinding{note, 1}};
  report.results[1].faults = {SeenFinding{leftElsewhere, 1}};
  report.results[1].noted = {SeenFinding{note, 3}};
  report.results[2].faults = {SeenFinding{crash, 1}, SeenFinding{left, 2}};
  report.results[3].noted = {SeenFinding{note, 1}};
  const std::string text = ffglhost::FormatFindings(report);
  EXPECT_TRUE(Contains(text,
                       "2 distinct faults, each once with the checks that saw it:\n"
                       "  1) GL_TEXTURE_BINDING_2D on unit 0 is 5, not 0 [3 checks: lifecycle.viewports, "
                       "lifecycle.cycles, hardening.odd-values]\n"
                       "  2) the plug-in crashed: Segmentation fault (signal 11) [hardening.odd-values] (hardening, "
                       "not judged; --strict judges it)\n"))
      << text;
  EXPECT_TRUE(Contains(text,
                       "1 note (no fault), each once:\n  1) the read framebuffer binding is the host's draw "
                       "framebuffer 3 [3 checks: lifecycle.viewports, lifecycle.cycles, frames.top-left]\n"))
      << text;
  const std::string json = ffglhost::FormatJson(report);
  EXPECT_TRUE(Contains(
      json,
      R"({"text": "GL_TEXTURE_BINDING_2D on unit 0 is 5, not 0", "checks": ["lifecycle.viewports", "lifecycle.cycles", "hardening.odd-values"], "judged": true})"))
      << json;
  report.results[2].faults.clear();
  report.results[0].faults.clear();
  report.results[1].faults.clear();
  EXPECT_FALSE(Contains(ffglhost::FormatFindings(report), "distinct fault")) << ffglhost::FormatFindings(report);
}

// What the plug-in printed is quoted under its check, apart from the report's
// own lines; the JSON and JUnit reports carry all of it.
TEST(ValidationReportTest, ThePluginsPrintingIsQuotedUnderItsCheck) {
  ValidationReport report;
  report.results = {Result("lifecycle.viewports", CheckKind::Contract, CheckStatus::Passed)};
  report.results[0].output = "shader log: 0:1 error\nsecond line\n";
  const std::string line = ffglhost::FormatResultLine(report.results[0]);
  EXPECT_TRUE(Contains(line,
                       "checked\n      printed by the plug-in (2 lines):\n        | shader log: 0:1 error\n"
                       "        | second line"))
      << line;
  EXPECT_TRUE(Contains(ffglhost::FormatJson(report), R"("output": "shader log: 0:1 error\nsecond line\n")"));
  EXPECT_TRUE(
      Contains(ffglhost::FormatJUnit(report), "<system-err>shader log: 0:1 error&#10;second line&#10;</system-err>"));
}

// A plug-in that prints without end costs a bounded piece of memory, and
// what it prints is text every report can carry, whatever its bytes.
TEST(ValidationReportTest, ThePluginsPrintingIsKeptBoundedAndAsText) {
  ffglhost::PluginOutput output;
  const std::string latin1 = "caf\xE9 ok \xC3\xA9\n";  // a Latin-1 byte, then UTF-8
  output.Add(latin1.data(), latin1.size());
  EXPECT_EQ(output.Text(), "caf? ok \xC3\xA9\n");
  const std::string line(1000, 'x');
  for (int i = 0; i < 40; ++i) output.Add(line.data(), line.size());
  const std::string text = output.Text();
  EXPECT_LT(text.size(), ffglhost::kMaxPluginOutput + 64);
  EXPECT_NE(text.find("\n(and " + std::to_string(latin1.size() + 40000 - ffglhost::kMaxPluginOutput) + " more bytes)"),
            std::string::npos)
      << text.substr(text.size() - 40);
}

// Any text, the plug-in's included, crosses the channel as it was sent: line
// breaks, tabs and backslashes do not split or end a message.
TEST(ValidationReportTest, CheckMessagesArriveAsTheyWereSent) {
  using ffglhost::CheckMessageKind;
  const ffglhost::CheckMessage sent[] = {
      {CheckMessageKind::Step, "set time (code 20) to nan", "", ""},
      {CheckMessageKind::Fault, "line one\nline two\twith a tab and a \\ backslash \\n", "in cycle 2",
       "resize (code 23)"},
      {CheckMessageKind::Note, "", "a situation\r\n", ""},
      {CheckMessageKind::Failed, "instantiate (code 18) failed", "", "a call\tafter an empty situation"},
      {CheckMessageKind::Passed, "\"Fixture Pass\" (FXPT)", "", ""},
  };
  for (const ffglhost::CheckMessage& message : sent) {
    const std::string line = ffglhost::EncodeCheckMessage(message);
    ASSERT_EQ(line.find('\n'), line.size() - 1) << line;
    const auto received = ffglhost::DecodeCheckMessage(line.substr(0, line.size() - 1));
    ASSERT_TRUE(received) << line;
    EXPECT_EQ(received->kind, message.kind);
    EXPECT_EQ(received->text, message.text);
    EXPECT_EQ(received->situation, message.situation);
    EXPECT_EQ(received->call, message.call);
  }
  EXPECT_EQ(ffglhost::EncodeCheckMessage(sent[0]), "S\tset time (code 20) to nan\n");
  for (const char* line : {"", "S", "Q\tunknown kind", "plug-in text"})
    EXPECT_FALSE(ffglhost::DecodeCheckMessage(line)) << line;
}

}  // namespace
