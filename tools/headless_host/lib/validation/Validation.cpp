#include "validation/Validation.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "host/PluginLibrary.h"
#include "system/HostError.h"
#include "system/TextParsing.h"
#include "validation/CheckMessage.h"
#include "validation/CheckProcess.h"
#include "validation/ValidationChecks.h"

namespace ffglhost {

namespace {

const std::vector<CheckDefinition>& AllChecks() {
  static const std::vector<CheckDefinition> checks = [] {
    std::vector<CheckDefinition> list;
    AddLibraryChecks(list);
    AddHostChecks(list);
    AddEntryStateChecks(list);
    AddGLFaultChecks(list);
    // The contract first, then hardening, then the measurements.
    std::stable_sort(list.begin(), list.end(), [](const CheckDefinition& a, const CheckDefinition& b) {
      return static_cast<int>(a.kind) < static_cast<int>(b.kind);
    });
    return list;
  }();
  return checks;
}

bool Selected(const ValidateOptions& options, const CheckDefinition& check) {
  if (options.only.empty()) return true;
  const std::string name = check.name;
  for (const std::string& wanted : options.only)
    if (name == wanted || name.rfind(wanted + ".", 0) == 0 || wanted == CheckKindName(check.kind)) return true;
  return false;
}

// The findings a check reported, each distinct one once with how often it
// came: by what it is and the call it came after, shown where it was first seen.
class FindingList {
 public:
  void Add(const Finding& finding) {
    const auto found = index_.emplace(FindingShape(finding.call) + '\n' + FindingShape(finding.what), seen_.size());
    if (found.second)
      seen_.push_back({finding, 1});
    else
      ++seen_[found.first->second].count;
  }
  bool empty() const { return seen_.empty(); }
  size_t distinct() const { return seen_.size(); }
  const std::vector<SeenFinding>& seen() const { return seen_; }
  // "first fault (3 times); second fault; ... and 4 more distinct faults"
  std::string Text() const {
    std::string text;
    const size_t listed = std::min<size_t>(seen_.size(), kMaxFaultsListed);
    for (size_t i = 0; i < listed; ++i) {
      if (i) text += "; ";
      if (seen_.size() > 1) text += std::to_string(i + 1) + ") ";
      text += seen_[i].finding.Text();
      if (seen_[i].count > 1) text += " (" + std::to_string(seen_[i].count) + " times)";
    }
    if (seen_.size() > listed)
      text += "; and " + std::to_string(seen_.size() - listed) + " more distinct fault" +
              (seen_.size() - listed == 1 ? "" : "s");
    return text;
  }

 private:
  std::vector<SeenFinding> seen_;
  std::map<std::string, size_t> index_;
};

// Each check gets its own random sequence from the seed and its name, so that
// running one check alone repeats exactly what it did in the full run.
uint64_t CheckSeed(uint64_t seed, const std::string& name) {
  uint64_t hash = 1469598103934665603ull;
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return seed ^ hash;
}

// Runs one check in a child process and waits for it at most `timeoutSeconds`.
CheckResult RunCheck(const CheckDefinition& check, const ValidateOptions& options, double timeoutSeconds) {
  CheckResult result;
  result.name = check.name;
  result.kind = check.kind;
  const auto start = std::chrono::steady_clock::now();
  std::string lastStep;
  std::optional<CheckMessage> end;
  FindingList faults, notes;
  const CheckProcessEnd process = RunCheckProcess(check, options, timeoutSeconds, [&](const std::string& line) {
    const std::optional<CheckMessage> message = DecodeCheckMessage(line);
    if (!message) return;
    switch (message->kind) {
      case CheckMessageKind::Step: lastStep = message->text; break;
      case CheckMessageKind::Fault: faults.Add({message->situation, message->text, message->call}); break;
      case CheckMessageKind::Note: notes.Add({message->situation, message->text, message->call}); break;
      default: end = message;
    }
  });
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.output = process.output;
  const std::string during = lastStep.empty() ? "" : "during: " + lastStep;
  // How the check ended when that is a fault of its own: what it is, and when.
  std::optional<Finding> ending;
  if (process.timedOut) {
    char text[64];
    std::snprintf(text, sizeof text, "did not finish within %.0f s", timeoutSeconds);
    ending = Finding(during, text);
  } else if (!process.crash.empty()) {
    ending = Finding(during, "the plug-in crashed: " + process.crash);
  } else if (end && end->kind == CheckMessageKind::Passed) {
    result.status = faults.empty() ? CheckStatus::Passed : CheckStatus::Failed;
    result.detail = faults.empty() ? end->text : "";
  } else if (end && end->kind == CheckMessageKind::Failed) {
    ending = Finding(end->situation, end->text);
  } else if (end && end->kind == CheckMessageKind::Error) {
    ending = Finding(during, end->text);
  } else {
    ending = Finding(during, "the check ended without a result (exit code " + std::to_string(process.exitCode) + ")");
  }
  if (ending) {
    result.status = CheckStatus::Failed;
    // The end reads as a sentence, its situation after it: "the plug-in
    // crashed: ... during: <step>", "instantiate (code 18) failed at 64x36".
    result.detail = ending->what + (ending->situation.empty() ? "" : " " + ending->situation);
  }
  if (!notes.empty()) result.notes = notes.Text();
  result.noted = notes.seen();
  // The faults seen before the end come with the reason it ended (if any).
  if (!faults.empty()) {
    const std::string listed = (faults.distinct() > 1 ? std::to_string(faults.distinct()) + " distinct faults: " : "") +
                               faults.Text();
    result.detail = result.detail.empty() ? listed : result.detail + "; before that: " + listed;
  }
  result.faults = faults.seen();
  if (ending) result.faults.insert(result.faults.begin(), SeenFinding{*ending, 1});
  return result;
}

std::string ReproduceCommand(const ValidateOptions& options, const CheckDefinition& check) {
  // A hardening check alone decides the exit code only when strict.
  return "ffglhost validate " + CommandWord(options.plugin) + " --level " + std::to_string(options.level) + " --seed " +
         std::to_string(options.seed) + " --only " + check.name +
         (options.audio.empty() ? "" : " --audio " + CommandWord(options.audio)) +
         (check.kind == CheckKind::Hardening ? " --strict" : "");
}

// Text as XML character data or attribute value: markup escaped, control
// characters XML does not allow and bytes that are no UTF-8 replaced by '?'.
std::string XmlText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t length = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
      bool valid = length > 0 && i + length <= text.size();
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
      case '\n': out += "&#10;"; break;
      case '\t': out += "&#9;"; break;
      default: out += c < 0x20 ? '?' : static_cast<char>(c);
    }
    ++i;
  }
  return out;
}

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
  constexpr int kLinesShown = 12;
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < output.size()) {
    const size_t end = output.find('\n', at);
    lines.push_back(output.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? output.size() : end + 1;
  }
  std::string text =
      "      printed by the plug-in (" + std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") + "):";
  for (size_t i = 0; i < lines.size() && i < kLinesShown; ++i) text += "\n        | " + lines[i];
  if (lines.size() > kLinesShown)
    text += "\n        | ... " + std::to_string(lines.size() - kLinesShown) + " more (all of it in --json)";
  return text;
}

const char* StatusWord(CheckStatus status) {
  switch (status) {
    case CheckStatus::Passed: return "pass";
    case CheckStatus::Failed: return "fail";
    default: return "skip";
  }
}

}  // namespace

void RunCheckHere(const CheckDefinition& check, const ValidateOptions& options, const ReportChannel& report) {
  const auto send = [&report](CheckMessageKind kind, const Finding& finding) {
    report(EncodeCheckMessage({kind, finding.what, finding.situation, finding.call}));
  };
  CheckContext context{options, std::mt19937_64(CheckSeed(options.seed, check.name)),
                       [&send](const std::string& step) { send(CheckMessageKind::Step, step); },
                       [&send](const Finding& fault) { send(CheckMessageKind::Fault, fault); },
                       [&send](const Finding& note) { send(CheckMessageKind::Note, note); }};
  CheckMessage end;
  try {
    end = {CheckMessageKind::Passed, check.run(context), "", ""};
  } catch (const CheckFailure& error) {
    end = {CheckMessageKind::Failed, error.what(), error.situation(), ""};
  } catch (const std::exception& error) {
    end = {CheckMessageKind::Error, error.what(), "", ""};
  } catch (...) {
    end = {CheckMessageKind::Error, "an exception that is no std::exception", "", ""};
  }
  // What the plug-in printed reaches its destination before the end is known.
  std::fflush(nullptr);
  report(EncodeCheckMessage(end));
}

const CheckDefinition* FindCheck(const std::string& name) {
  for (const CheckDefinition& check : AllChecks())
    if (name == check.name) return &check;
  return nullptr;
}

void RunCheckAsChild(const std::string& name, const ValidateOptions& options) {
  const CheckDefinition* check = FindCheck(name);
  if (!check) throw UsageError("validate-check: no check named '" + name + "'");
  RunCheckHere(*check, options, TakeReportChannel());
}

std::string FindingShape(const std::string& text) {
  std::string shape;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = (text[i] >= '0' && text[i] <= '9') || text[i] == '.' || text[i] == '-' || text[i] == 'e';
    if (digit && i > 0 && !shape.empty() && shape.back() == '#') continue;
    shape += (text[i] >= '0' && text[i] <= '9') ? '#' : text[i];
  }
  return shape;
}

const char* CheckKindName(CheckKind kind) {
  switch (kind) {
    case CheckKind::Contract: return "contract";
    case CheckKind::Hardening: return "hardening";
    default: return "reported";
  }
}

int ValidationReport::Count(CheckStatus status) const {
  int count = 0;
  for (const CheckResult& result : results) count += result.status == status;
  return count;
}

int ValidationReport::Count(CheckKind kind, CheckStatus status) const {
  int count = 0;
  for (const CheckResult& result : results)
    count += result.kind == kind && result.status == status && !result.unavailable;
  return count;
}

int ValidationReport::Unavailable(CheckKind kind) const {
  int count = 0;
  for (const CheckResult& result : results) count += result.kind == kind && result.unavailable;
  return count;
}

bool ValidationReport::Judged(const CheckResult& result) const {
  if (result.unavailable) return false;
  return result.kind == CheckKind::Contract || (result.kind == CheckKind::Hardening && strict);
}

bool ValidationReport::passed() const {
  for (const CheckResult& result : results)
    if (Judged(result) && result.status != CheckStatus::Passed) return false;
  return true;
}

std::vector<std::string> CheckNames() {
  std::vector<std::string> names;
  for (const CheckDefinition& check : AllChecks()) names.push_back(check.name);
  return names;
}

CheckKind KindOf(const std::string& name) {
  for (const CheckDefinition& check : AllChecks())
    if (name == check.name) return check.kind;
  return CheckKind::Contract;
}

ValidationReport Validate(const ValidateOptions& options, const std::function<void(const CheckResult&)>& onResult) {
  if (options.level < kMinLevel || options.level > kMaxLevel)
    throw UsageError("validate: --level must be 1..10, not " + std::to_string(options.level));
  std::vector<const CheckDefinition*> selected;
  for (const CheckDefinition& check : AllChecks())
    if (Selected(options, check)) selected.push_back(&check);
  if (selected.empty()) {
    std::string names;
    for (const std::string& name : CheckNames()) names += " " + name;
    throw UsageError("validate: --only selects no check; the checks are:" + names +
                     " (or a group: the part before the dot, or contract, hardening, reported)");
  }
  ValidationReport report;
  report.plugin = options.plugin;
  report.level = options.level;
  report.seed = options.seed;
  report.strict = options.strict;
  // A hang is a failure too. The limit grows with the counts of the level and
  // leaves room for a software renderer on a busy machine under sanitizers.
  const double timeoutSeconds = 300.0 + 60.0 * options.level;
  bool loaded = true;
  for (const CheckDefinition* check : selected) {
    CheckResult result;
    if (check->unavailable) {
      result.name = check->name;
      result.kind = check->kind;
      result.status = CheckStatus::Skipped;
      result.unavailable = true;
      result.detail = kUnavailableDetail;
      result.notes = check->unavailable;
    } else if (check->needsLibrary && !loaded) {
      result.name = check->name;
      result.kind = check->kind;
      result.status = CheckStatus::Skipped;
      result.detail = "the library did not load";
    } else {
      result = RunCheck(*check, options, timeoutSeconds);
    }
    if (check->kind == CheckKind::Reported && result.status == CheckStatus::Failed) {
      // A measurement is never judged, so it cannot fail: it could not be taken.
      result.status = CheckStatus::Skipped;
      result.detail = "could not be measured: " + result.detail;
      result.faults.clear();
    }
    if (result.status == CheckStatus::Failed) result.reproduce = ReproduceCommand(options, *check);
    // Whether the library loads is known before any check runs: the other
    // checks are skipped when it does not.
    if (!check->needsLibrary && result.status == CheckStatus::Failed) loaded = false;
    report.results.push_back(result);
    if (onResult) onResult(report.results.back());
  }
  return report;
}

std::string FormatResultLine(const CheckResult& result) {
  char head[96];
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
  if (result.status != CheckStatus::Skipped) return line;
  return line + " (" + (result.unavailable ? std::string(kUnavailableDetail) : result.detail) + ")";
}

std::vector<ReportedFinding> FindingsAcrossChecks(const ValidationReport& report, bool faults) {
  std::vector<ReportedFinding> found;
  std::map<std::string, size_t> index;
  for (const CheckResult& result : report.results) {
    if (faults && result.status != CheckStatus::Failed) continue;
    for (const SeenFinding& seen : faults ? result.faults : result.noted) {
      const auto entry = index.emplace(FindingShape(seen.finding.what), found.size());
      if (entry.second) found.push_back({seen.finding, {}, false});
      ReportedFinding& finding = found[entry.first->second];
      if (finding.checks.empty() || finding.checks.back() != result.name) finding.checks.push_back(result.name);
      finding.judged = finding.judged || report.Judged(result);
    }
  }
  return found;
}

std::string FormatFindings(const ValidationReport& report) {
  std::string text;
  for (const bool faults : {true, false}) {
    const std::vector<ReportedFinding> found = FindingsAcrossChecks(report, faults);
    if (found.empty()) continue;
    const std::string count = std::to_string(found.size());
    text += faults ? count + (found.size() == 1 ? " distinct fault" : " distinct faults") +
                         ", each once with the checks that saw it:\n"
                   : count + (found.size() == 1 ? " note" : " notes") + " (no fault), each once:\n";
    const size_t listed = std::min(found.size(), kMaxFindingsInSummary);
    for (size_t i = 0; i < listed; ++i) {
      const ReportedFinding& finding = found[i];
      text += "  " + std::to_string(i + 1) + ") " + finding.first.what + " [" +
              (finding.checks.size() > 1 ? std::to_string(finding.checks.size()) + " checks: " : "");
      for (size_t k = 0; k < finding.checks.size(); ++k) text += (k ? ", " : "") + finding.checks[k];
      text += "]";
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
    default: return "Reported (measured, never judged):";
  }
}

std::string FormatSummary(const ValidationReport& report) {
  double seconds = 0.0;
  for (const CheckResult& result : report.results) seconds += result.seconds;
  const auto group = [&report](CheckKind kind) {
    char text[96];
    std::snprintf(text, sizeof text, "%d passed, %d failed, %d skipped", report.Count(kind, CheckStatus::Passed),
                  report.Count(kind, CheckStatus::Failed), report.Count(kind, CheckStatus::Skipped));
    const int unavailable = report.Unavailable(kind);
    return std::string(text) +
           (unavailable ? ", " + std::to_string(unavailable) + " not available on this platform" : "");
  };
  std::string text = std::string(report.passed() ? "PASSED" : "FAILED") + ": host contract " +
                     group(CheckKind::Contract) + "; hardening " + group(CheckKind::Hardening);
  if (report.Count(CheckKind::Hardening, CheckStatus::Failed) + report.Count(CheckKind::Hardening, CheckStatus::Skipped) >
      0)
    text += report.strict ? " (judged: --strict)" : " (not judged; --strict judges it)";
  char tail[160];
  std::snprintf(tail, sizeof tail, "; %zu checks in %.1f s (level %d, seed %llu)", report.results.size(), seconds,
                report.level, static_cast<unsigned long long>(report.seed));
  return text + tail;
}

std::string FormatJson(const ValidationReport& report) {
  std::string json =
      "{\n  \"plugin\": " + JsonString(report.plugin) + ",\n  \"level\": " + std::to_string(report.level) +
      ",\n  \"seed\": " + std::to_string(report.seed) + ",\n  \"strict\": " + (report.strict ? "true" : "false") +
      ",\n  \"passed\": " + (report.passed() ? "true" : "false") + ",\n  \"checks\": [";
  for (size_t i = 0; i < report.results.size(); ++i) {
    const CheckResult& result = report.results[i];
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", result.seconds);
    json += std::string(i ? "," : "") + "\n    {\"name\": " + JsonString(result.name) + ", \"kind\": \"" +
            CheckKindName(result.kind) + "\", \"status\": \"" + StatusWord(result.status) +
            "\", \"seconds\": " + seconds + ", \"detail\": " + JsonString(result.detail);
    if (result.unavailable) json += ", \"available\": false";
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
      if (faults) json += std::string(", \"judged\": ") + (found[i].judged ? "true" : "false");
      json += "}";
    }
    json += found.empty() ? "]" : "\n  ]";
  }
  json += "\n}\n";
  return json;
}

std::string FormatJUnit(const ValidationReport& report) {
  int failures = 0, skipped = 0;
  double total = 0.0;
  for (const CheckResult& result : report.results) {
    total += result.seconds;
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
    std::string body = result.detail;
    if (!result.reproduce.empty()) body += "\nreproduce: " + result.reproduce;
    std::string out = result.status == CheckStatus::Passed ? result.detail : "";
    if (!result.notes.empty()) out += (out.empty() ? "" : "\n") + std::string("note: ") + result.notes;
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
    else if (result.status == CheckStatus::Skipped)
      xml += "      <skipped message=\"" + XmlText(result.detail) + "\"/>\n";
    if (!out.empty()) xml += "      <system-out>" + XmlText(out) + "</system-out>\n";
    if (!result.output.empty()) xml += "      <system-err>" + XmlText(result.output) + "</system-err>\n";
    xml += "    </testcase>\n";
  }
  return xml + "  </testsuite>\n</testsuites>\n";
}

}  // namespace ffglhost
