// The JUnit XML report of `ffglhost validate --junit`.
#include "validation/ReportFormats.h"

#include <cstdio>

namespace ffglhost {

namespace {

// Text as XML character data or attribute value: markup escaped, control
// characters XML does not allow and bytes that are no UTF-8 replaced by '?'.
std::string XmlText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A byte of 0x80 or above must start a UTF-8 sequence: C2–DF gives 2 bytes, E0–EF gives 3,
    // F0–F4 gives 4, and 80–C1 gives 0, which makes it invalid.
    if (c >= 0x80) {
      const size_t length = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
      // A sequence cut off by the end of the text is invalid; only its lead byte becomes '?', and
      // the scan resumes at the next byte, which is checked on its own.
      bool valid = length > 0 && i + length <= text.size();
      // Each following byte must have the form 10xxxxxx.
      for (size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      if (valid) {
        out.append(text, i, length);
        i += length;
      } else {
        out += '?';
        ++i;
      }
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // Newlines and tabs become character references so they survive inside attribute values,
      // where a parser would turn them into spaces.
      case '\n': out += "&#10;"; break;
      case '\t': out += "&#9;"; break;
      // Other control characters below 0x20 are not allowed in XML 1.0 and become '?'.
      default: out += c < 0x20 ? '?' : static_cast<char>(c);
    }
    ++i;
  }
  return out;
}

}  // namespace

std::string FormatJUnit(const ValidationReport& report) {
  int failures = 0, skipped = 0;
  double total = 0.0;
  for (const CheckResult& result : report.results) {
    total += result.seconds;
    // Only a judged failure counts as a failure; an unjudged hardening failure, a skipped check
    // and an unavailable check all count as skipped, matching the elements written below.
    if (result.status == CheckStatus::Failed && report.Judged(result))
      ++failures;
    else if (result.status != CheckStatus::Passed)
      ++skipped;
  }
  const auto seconds = [](double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return std::string(text);
  };
  // The same counts go on both the testsuites element and its single testsuite.
  const std::string counts = " tests=\"" + std::to_string(report.results.size()) + "\" failures=\"" +
                             std::to_string(failures) + "\" errors=\"0\" skipped=\"" + std::to_string(skipped) +
                             "\" time=\"" + seconds(total) + "\"";
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"ffglhost validate\"" + counts +
                    ">\n  <testsuite name=\"" + XmlText(report.plugin) + "\"" + counts +
                    ">\n    <properties>\n      <property name=\"level\" value=\"" + std::to_string(report.level) +
                    "\"/>\n      <property name=\"seed\" value=\"" + std::to_string(report.seed) +
                    "\"/>\n      <property name=\"strict\" value=\"" + (report.strict ? "true" : "false") +
                    "\"/>\n      <property name=\"passed\" value=\"" + (report.passed() ? "true" : "false") +
                    "\"/>\n    </properties>\n";
  for (const CheckResult& result : report.results) {
    xml += "    <testcase classname=\"ffglhost.validate." + std::string(CheckKindName(result.kind)) + "\" name=\"" +
           XmlText(result.name) + "\" time=\"" + seconds(result.seconds) + "\"";
    // The body of a failure or unjudged failure: the detail, plus the reproduce command when there
    // is one.
    std::string body = result.detail;
    if (!result.reproduce.empty()) body += "\nreproduce: " + result.reproduce;
    // system-out carries the detail only for a passed check, since failed and skipped checks
    // already carry it in their message; notes are added for every status.
    std::string out = result.status == CheckStatus::Passed ? result.detail : "";
    if (!result.notes.empty()) out += (out.empty() ? "" : "\n") + std::string("note: ") + result.notes;
    // A passed check with no notes, detail or printed output becomes a self-closing testcase.
    if (result.status == CheckStatus::Passed && out.empty() && result.output.empty()) {
      xml += "/>\n";
      continue;
    }
    xml += ">\n";
    if (result.status == CheckStatus::Failed && report.Judged(result))
      xml += "      <failure type=\"" + std::string(CheckKindName(result.kind)) + "\" message=\"" +
             XmlText(result.detail) + "\">" + XmlText(body) + "</failure>\n";
    else if (result.status == CheckStatus::Failed)
      xml += "      <skipped message=\"a hardening fault, not judged without --strict: " + XmlText(result.detail) +
             "\">" + XmlText(body) + "</skipped>\n";
    else if (result.status == CheckStatus::Skipped || result.status == CheckStatus::Unavailable)
      xml += "      <skipped message=\"" + XmlText(result.detail) + "\"/>\n";
    if (!out.empty()) xml += "      <system-out>" + XmlText(out) + "</system-out>\n";
    // What the plug-in printed goes to system-err.
    if (!result.output.empty()) xml += "      <system-err>" + XmlText(result.output) + "</system-err>\n";
    xml += "    </testcase>\n";
  }
  return xml + "  </testsuite>\n</testsuites>\n";
}

}  // namespace ffglhost
