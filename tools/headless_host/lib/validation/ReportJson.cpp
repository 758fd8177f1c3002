// The JSON report of `ffglhost validate --json`.
#include "validation/ReportFormats.h"

#include <cstdio>

#include "system/TextParsing.h"

namespace ffglhost {

namespace {

const char* StatusWord(CheckStatus status) {
  switch (status) {
    case CheckStatus::Passed: return "pass";
    case CheckStatus::Failed: return "fail";
    default: return "skip";  // not available on this platform too: its "available" says so
  }
}

}  // namespace

std::string FormatJson(const ValidationReport& report) {
  // Strings go through JsonString; numbers and booleans are written bare.
  std::string json =
      "{\n  \"plugin\": " + JsonString(report.plugin) + ",\n  \"level\": " + std::to_string(report.level) +
      ",\n  \"seed\": " + std::to_string(report.seed) + ",\n  \"strict\": " + (report.strict ? "true" : "false") +
      ",\n  \"passed\": " + (report.passed() ? "true" : "false") + ",\n  \"checks\": [";
  for (size_t i = 0; i < report.results.size(); ++i) {
    const CheckResult& result = report.results[i];
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", result.seconds);
    // A comma goes before every entry but the first, so no array ends in a trailing comma.
    json += std::string(i ? "," : "") + "\n    {\"name\": " + JsonString(result.name) + ", \"kind\": \"" +
            CheckKindName(result.kind) + "\", \"status\": \"" + StatusWord(result.status) +
            "\", \"seconds\": " + seconds + ", \"detail\": " + JsonString(result.detail);
    // Each optional field is written only when it has content, so a reader must treat a missing
    // key as empty or, for "available", as true.
    if (result.status == CheckStatus::Unavailable) json += ", \"available\": false";
    if (!result.notes.empty()) json += ", \"notes\": " + JsonString(result.notes);
    if (!result.output.empty()) json += ", \"output\": " + JsonString(result.output);
    if (!result.reproduce.empty()) json += ", \"reproduce\": " + JsonString(result.reproduce);
    json += "}";
  }
  json += "\n  ]";
  // Each fault and note once, with the checks that saw it.
  for (const bool faults : {true, false}) {
    json += std::string(",\n  \"") + (faults ? "faults" : "notes") + "\": [";
    const std::vector<ReportedFinding> found = FindingsAcrossChecks(report, faults);
    for (size_t i = 0; i < found.size(); ++i) {
      json += std::string(i ? "," : "") + "\n    {\"text\": " + JsonString(found[i].first.what) + ", \"checks\": [";
      for (size_t k = 0; k < found[i].checks.size(); ++k) json += (k ? ", " : "") + JsonString(found[i].checks[k]);
      json += "]";
      // Only fault entries carry "judged"; note entries have text and checks alone.
      if (faults) json += std::string(", \"judged\": ") + (found[i].judged ? "true" : "false");
      json += "}";
    }
    // An empty array closes on the same line as its "[".
    json += found.empty() ? "]" : "\n  ]";
  }
  json += "\n}\n";
  return json;
}

}  // namespace ffglhost
