/*
 * Gathers every check definition, picks the ones the options select, and runs each in a child
 * process, reading its tab-tagged report lines into a CheckResult. The child side (RunCheckHere)
 * writes step (S), fault (X) and note (N) lines and ends with one outcome line (P, F or E), which
 * the parent (RunCheck) turns into a status and detail. Validate runs the checks in AllChecks
 * order, and a failed check that needs no library makes later library checks skip. The finished
 * ValidationReport is then formatted as console lines, a summary, JSON or JUnit XML; Judged
 * decides which failures count.
 */
#include "validation/Validation.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "host/PluginLibrary.h"
#include "system/HostError.h"
#include "system/TextParsing.h"
#include "validation/CheckProcess.h"
#include "validation/ValidationChecks.h"

namespace ffglhost {

namespace {

// The list is built once, on the first call, as a function-local static; FindCheck hands out
// pointers into it for the rest of the program. stable_sort keeps the order of registration within
// each kind, so CheckNames and the run order stay the same from run to run.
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

// A wanted word matches an exact name, a group prefix followed by a dot, or a kind name. For
// example, "lifecycle" matches "lifecycle.create" through the starts-with test rfind(..., 0) == 0,
// but it does not match "lifecycles.x".
bool Selected(const ValidateOptions& options, const CheckDefinition& check) {
  if (options.only.empty()) return true;
  const std::string name = check.name;
  for (const std::string& wanted : options.only)
    if (name == wanted || name.rfind(wanted + ".", 0) == 0 || wanted == CheckKindName(check.kind)) return true;
  return false;
}

// The faults a check reported, each distinct one once with how often it came.
// Two faults are the same when they differ only in their numbers (frame,
// size, pixel, value), so that one fault seen in every frame is one line.
class FaultList {
 public:
  // Keeps the text of the first fault of each shape and only counts the later ones, so the list
  // stays in order of first appearance.
  void Add(const std::string& fault) {
    const std::string key = Shape(fault);
    auto found = index_.find(key);
    if (found != index_.end()) {
      ++faults_[found->second].second;
      return;
    }
    index_.emplace(key, faults_.size());
    faults_.push_back({fault, 1});
  }
  bool empty() const { return faults_.empty(); }
  // "first fault (3 times); second fault; ... and 4 more distinct faults"
  std::string Text() const {
    // Numbering like "1) " appears only when there is more than one distinct fault. At most
    // kMaxFaultsListed faults are spelled out, and the rest are counted in the tail.
    std::string text;
    const size_t listed = std::min<size_t>(faults_.size(), kMaxFaultsListed);
    for (size_t i = 0; i < listed; ++i) {
      if (i) text += "; ";
      if (faults_.size() > 1) text += std::to_string(i + 1) + ") ";
      text += faults_[i].first;
      if (faults_[i].second > 1) text += " (" + std::to_string(faults_[i].second) + " times)";
    }
    if (faults_.size() > listed)
      text += "; and " + std::to_string(faults_.size() - listed) + " more distinct fault" +
              (faults_.size() - listed == 1 ? "" : "s");
    return text;
  }
  size_t distinct() const { return faults_.size(); }

 private:
  // Each digit becomes '#', and any digit, '.', '-' or 'e' right after a '#' is dropped, so a
  // whole number folds into a single '#'. For example, "size 64x36 pixel 12 value -0.5" gives
  // "size #x# pixel # value -#": a leading '-' stays because no '#' comes before it.
  static std::string Shape(const std::string& fault) {
    std::string shape;
    for (size_t i = 0; i < fault.size(); ++i) {
      const bool digit = (fault[i] >= '0' && fault[i] <= '9') || fault[i] == '.' || fault[i] == '-' || fault[i] == 'e';
      if (digit && i > 0 && !shape.empty() && shape.back() == '#') continue;
      shape += (fault[i] >= '0' && fault[i] <= '9') ? '#' : fault[i];
    }
    return shape;
  }
  // faults_ holds each first-seen text with its count, and index_ maps a shape to its position in
  // faults_.
  std::vector<std::pair<std::string, int>> faults_;
  std::map<std::string, size_t> index_;
};

// One line of the child's report: no line breaks or tabs inside.
std::string OneLine(const std::string& text) {
  std::string line = text;
  for (char& c : line)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return line;
}

// Each check gets its own random sequence from the seed and its name, so that
// running one check alone repeats exactly what it did in the full run.
uint64_t CheckSeed(uint64_t seed, const std::string& name) {
  uint64_t hash = 1469598103934665603ull;
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return seed ^ hash;
}

// Runs one check in a child process; stops it when it reports nothing for
// `silenceSeconds`.
CheckResult RunCheck(const CheckDefinition& check, const ValidateOptions& options, double silenceSeconds) {
  CheckResult result;
  result.name = check.name;
  result.kind = check.kind;
  const auto start = std::chrono::steady_clock::now();
  std::string lastStep, outcome;
  FaultList faults, notes;
  // Any line without an S, X or N tag is taken as the outcome, and a later one replaces an earlier
  // one.
  const CheckProcessEnd end = RunCheckProcess(check, options, silenceSeconds, [&](const std::string& line) {
    if (line.rfind("S\t", 0) == 0)
      lastStep = line.substr(2);
    else if (line.rfind("X\t", 0) == 0)
      faults.Add(line.substr(2));
    else if (line.rfind("N\t", 0) == 0)
      notes.Add(line.substr(2));
    else
      outcome = line;
  });
  // The order below sets precedence: a timeout, then a crash, then the outcome tag, then a missing
  // outcome. The last step reported is added to the detail for a hang, a crash, an E outcome or a
  // missing outcome, for example " during: frame 3".
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string during = lastStep.empty() ? "" : " during: " + lastStep;
  if (end.timedOut) {
    result.status = CheckStatus::Failed;
    char text[64];
    // With the 600 s limit from Validate, the text reads "a call did not return within 600 s",
    // which fits the 64-byte buffer.
    std::snprintf(text, sizeof text, "did not finish: a call did not return within %.0f s", silenceSeconds);
    result.detail = text + during;
  } else if (!end.crash.empty()) {
    result.status = CheckStatus::Failed;
    result.detail = "the plug-in crashed: " + end.crash + during;
  } else if (outcome.rfind("P\t", 0) == 0) {
    // A P outcome with faults still fails. Its detail is cleared so that the fault list alone
    // forms it further down.
    result.status = faults.empty() ? CheckStatus::Passed : CheckStatus::Failed;
    result.detail = faults.empty() ? outcome.substr(2) : "";
  } else if (outcome.rfind("F\t", 0) == 0) {
    result.status = CheckStatus::Failed;
    result.detail = outcome.substr(2);
  } else if (outcome.rfind("E\t", 0) == 0) {
    result.status = CheckStatus::Failed;
    result.detail = outcome.substr(2) + during;
  } else {
    result.status = CheckStatus::Failed;
    result.detail = "the check ended without a result (exit code " + std::to_string(end.exitCode) + ")" + during;
  }
  if (!notes.empty()) result.notes = notes.Text();
  // The faults seen before the end come with the reason it ended (if any).
  if (!faults.empty()) {
    // With two distinct faults, for example, the listing reads "2 distinct faults: 1) ...; 2)
    // ...". After an F outcome it follows that detail as "...; before that: ...".
    const std::string listed = (faults.distinct() > 1 ? std::to_string(faults.distinct()) + " distinct faults: " : "") +
                               faults.Text();
    result.detail = result.detail.empty() ? listed : result.detail + "; before that: " + listed;
  }
  return result;
}

// Carries the level and seed, so the check's CheckSeed and its sized counts match the full run.
// --only takes the exact name, so only that check is selected.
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
  // A lead byte of 0x80..0xC1 gets length 0. A sequence whose continuation bytes are not all
  // 10xxxxxx, or that runs past the end, becomes one '?', and the scan goes on at the next byte.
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
      // Newline and tab are written as character references so they keep their meaning inside
      // attribute values. Carriage return and other bytes below 0x20 fall through to '?'.
      case '\n': out += "&#10;"; break;
      case '\t': out += "&#9;"; break;
      default: out += c < 0x20 ? '?' : static_cast<char>(c);
    }
    ++i;
  }
  return out;
}

// Skipped and any other status map to "skip".
const char* StatusWord(CheckStatus status) {
  switch (status) {
    case CheckStatus::Passed: return "pass";
    case CheckStatus::Failed: return "fail";
    default: return "skip";
  }
}

}  // namespace

// The context gets the per-check seed and three reporters that write tagged single lines. Exactly
// one outcome line follows: P with the detail, F for a CheckFailure (tried first), or E for any
// other exception.
void RunCheckHere(const CheckDefinition& check, const ValidateOptions& options, const ReportChannel& report) {
  CheckContext context{options, std::mt19937_64(CheckSeed(options.seed, check.name)),
                       [&report](const std::string& step) { report("S\t" + OneLine(step) + "\n"); },
                       [&report](const std::string& fault) { report("X\t" + OneLine(fault) + "\n"); },
                       [&report](const std::string& note) { report("N\t" + OneLine(note) + "\n"); }};
  std::string line;
  try {
    std::string detail = check.run(context);
    // A slow plug-in's checks did less than they planned: the detail says what.
    if (!context.sizing.empty()) detail += "; sized for a slow plug-in: " + context.sizing;
    line = "P\t" + OneLine(detail) + "\n";
  } catch (const CheckFailure& error) {
    line = "F\t" + OneLine(error.what()) + "\n";
  } catch (const std::exception& error) {
    line = "E\t" + OneLine(error.what()) + "\n";
  } catch (...) {
    line = "E\tan exception that is no std::exception\n";
  }
  // fflush(nullptr) flushes every output stream, so the outcome line reaches the parent even if
  // the process ends right after.
  report(line);
  std::fflush(nullptr);
}

// Exact name match only; the pointer refers into the static list and stays valid.
const CheckDefinition* FindCheck(const std::string& name) {
  for (const CheckDefinition& check : AllChecks())
    if (name == check.name) return &check;
  return nullptr;
}

void RunCheckAsChild(const std::string& name, const ValidateOptions& options) {
  const CheckDefinition* check = FindCheck(name);
  // An unknown name is a usage error, so the parent sees no outcome line and reports "ended
  // without a result".
  if (!check) throw UsageError("validate-check: no check named '" + name + "'");
  RunCheckHere(*check, options, TakeReportChannel());
}

// These words are also what Selected accepts as kind names in --only.
const char* CheckKindName(CheckKind kind) {
  switch (kind) {
    case CheckKind::Contract: return "contract";
    case CheckKind::Hardening: return "hardening";
    default: return "reported";
  }
}

// Counts unavailable results too, unlike the per-kind Count below.
int ValidationReport::Count(CheckStatus status) const {
  int count = 0;
  for (const CheckResult& result : results) count += result.status == status;
  return count;
}

// Unavailable results are left out here and counted apart by Unavailable, so the summary shows
// them once.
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

// Contract results are always judged, hardening results only when strict, and reported results
// never; unavailable results are never judged.
bool ValidationReport::Judged(const CheckResult& result) const {
  if (result.unavailable) return false;
  return result.kind == CheckKind::Contract || (result.kind == CheckKind::Hardening && strict);
}

// An empty report passes.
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

// An unknown name gives Contract.
CheckKind KindOf(const std::string& name) {
  for (const CheckDefinition& check : AllChecks())
    if (name == check.name) return check.kind;
  return CheckKind::Contract;
}

ValidationReport Validate(const ValidateOptions& options, const std::function<void(const CheckResult&)>& onResult) {
  // kMinLevel and kMaxLevel are 1 and 10, which matches the message.
  if (options.level < kMinLevel || options.level > kMaxLevel)
    throw UsageError("validate: --level must be 1..10, not " + std::to_string(options.level));
  std::vector<const CheckDefinition*> selected;
  for (const CheckDefinition& check : AllChecks())
    if (Selected(options, check)) selected.push_back(&check);
  // When nothing is selected, the error lists every check name, so a mistyped --only can be
  // corrected from the message.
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
  // A hang is a failure too: a call that does not return. A check reports
  // before each step and sizes its frames from the time one takes, so a slow
  // plug-in is measured, never stopped.
  constexpr double kCallLimitSeconds = 600.0;
  // Starts true and turns false at the first failed check that needs no library. From then on,
  // later checks that need the library are skipped without running; checks earlier in the run
  // order are not affected.
  bool loaded = true;
  for (const CheckDefinition* check : selected) {
    CheckResult result;
    // A check marked unavailable is never run. Its reason text goes into notes, and it stays out
    // of the judged counts.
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
      result = RunCheck(*check, options, kCallLimitSeconds);
    }
    // Only failures get a reproduce command; skipped checks never do.
    if (result.status == CheckStatus::Failed) result.reproduce = ReproduceCommand(options, *check);
    // Whether the library loads is known before any check runs: the other
    // checks are skipped when it does not.
    if (!check->needsLibrary && result.status == CheckStatus::Failed) loaded = false;
    report.results.push_back(result);
    // onResult gets the element stored in the report, not the local copy.
    if (onResult) onResult(report.results.back());
  }
  return report;
}

std::string FormatResultLine(const CheckResult& result) {
  // Fixed-width columns: a 4-letter status, the name padded to 27 characters, and seconds to one
  // decimal. For example: "FAIL  lifecycle.create            1.2 s  detail". Notes and the
  // reproduce command follow on indented lines.
  char head[96];
  std::snprintf(head, sizeof head, "%-4s  %-27s %6.1f s  ",
                result.status == CheckStatus::Passed ? "PASS" : result.status == CheckStatus::Failed ? "FAIL" : "SKIP",
                result.name.c_str(), result.seconds);
  std::string line = head + result.detail;
  if (!result.notes.empty()) line += "\n      note: " + result.notes;
  if (!result.reproduce.empty()) line += "\n      reproduce: " + result.reproduce;
  return line;
}

// The hardening heading changes with strict, to match whether Judged counts those results.
std::string FormatKindHeading(CheckKind kind, bool strict) {
  switch (kind) {
    case CheckKind::Contract: return "Host contract (what hosts do and rely on; decides the exit code):";
    case CheckKind::Hardening:
      return strict ? "Hardening (calls no host makes; decides the exit code with --strict):"
                    : "Hardening (calls no host makes; reported apart, decides the exit code only with --strict):";
    default: return "Reported (measured, never judged):";
  }
}

// The totals add up every result's seconds. A line reads, for example, "FAILED: host contract 9
// passed, 1 failed, 0 skipped; hardening ...; 14 checks in 31.0 s (level 5, seed 1)".
std::string FormatSummary(const ValidationReport& report) {
  double seconds = 0.0;
  for (const CheckResult& result : report.results) seconds += result.seconds;
  // The skipped count excludes unavailable checks, which get their own "not available on this
  // platform" tail.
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
  // The judged/not-judged remark is added only when some hardening check failed or was skipped.
  if (report.Count(CheckKind::Hardening, CheckStatus::Failed) + report.Count(CheckKind::Hardening, CheckStatus::Skipped) >
      0)
    text += report.strict ? " (judged: --strict)" : " (not judged; --strict judges it)";
  char tail[160];
  std::snprintf(tail, sizeof tail, "; %zu checks in %.1f s (level %d, seed %llu)", report.results.size(), seconds,
                report.level, static_cast<unsigned long long>(report.seed));
  return text + tail;
}

// The notes, reproduce and "available": false fields appear only when they apply, and seconds have
// three decimals.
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
    if (!result.reproduce.empty()) json += ", \"reproduce\": " + JsonString(result.reproduce);
    json += "}";
  }
  json += "\n  ]\n}\n";
  return json;
}

std::string FormatJUnit(const ValidationReport& report) {
  // A failure counts only if judged. Unjudged hardening failures, skipped checks and unavailable
  // checks are all counted as skipped, and errors are always 0. The same counts go on both
  // testsuites and testsuite.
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
    // The failure body adds the reproduce line, while the message attribute carries the detail
    // alone.
    std::string body = result.detail;
    if (!result.reproduce.empty()) body += "\nreproduce: " + result.reproduce;
    // A passed check's detail and any notes go to system-out. A passed check with neither becomes
    // a self-closing testcase.
    std::string out = result.status == CheckStatus::Passed ? result.detail : "";
    if (!result.notes.empty()) out += (out.empty() ? "" : "\n") + std::string("note: ") + result.notes;
    if (result.status == CheckStatus::Passed && out.empty()) {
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
    xml += "    </testcase>\n";
  }
  return xml + "  </testsuite>\n</testsuites>\n";
}

}  // namespace ffglhost
