// The runner of `ffglhost validate`: each selected check in a process of its
// own (CheckProcess.h), its messages (CheckMessage.h) gathered into one
// result; and the check's side, which runs it and sends them.
#include "validation/Validation.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <random>

#include "system/HostError.h"
#include "validation/CheckMessage.h"
#include "validation/CheckProcess.h"
#include "validation/CheckRegistry.h"
#include "validation/ValidationChecks.h"

namespace ffglhost {

namespace {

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

// Runs one check in a child process; stops it when it reports nothing for
// `silenceSeconds`.
CheckResult RunCheck(const CheckDefinition& check, const ValidateOptions& options, double silenceSeconds) {
  CheckResult result;
  result.name = check.name;
  result.kind = check.kind;
  const auto start = std::chrono::steady_clock::now();
  std::string lastStep;
  std::optional<CheckMessage> end;
  FindingList faults, notes;
  const CheckProcessEnd process = RunCheckProcess(check, options, silenceSeconds, [&](const std::string& line) {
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
    std::snprintf(text, sizeof text, "did not finish: a call did not return within %.0f s", silenceSeconds);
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
    const std::string listed =
        (faults.distinct() > 1 ? std::to_string(faults.distinct()) + " distinct faults: " : "") + faults.Text();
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
    std::string detail = check.run(context);
    // A slow plug-in's checks did less than they planned: the detail says what.
    if (!context.sizing.empty()) detail += "; sized for a slow plug-in: " + context.sizing;
    end = {CheckMessageKind::Passed, detail, "", ""};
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

void RunCheckAsChild(const std::string& name, const ValidateOptions& options) {
  const CheckDefinition* check = FindCheck(name);
  if (!check) throw UsageError("validate-check: no check named '" + name + "'");
  RunCheckHere(*check, options, TakeReportChannel());
}

ValidationReport Validate(const ValidateOptions& options, const std::function<void(const CheckResult&)>& onResult) {
  if (options.level < kMinLevel || options.level > kMaxLevel)
    throw UsageError("validate: --level must be 1..10, not " + std::to_string(options.level));
  const std::vector<const CheckDefinition*> selected = SelectedChecks(options);
  ValidationReport report;
  report.plugin = options.plugin;
  report.level = options.level;
  report.seed = options.seed;
  report.strict = options.strict;
  // A hang is a failure too: a call that does not return. A check reports
  // before each step and sizes its frames from the time one takes, so a slow
  // plug-in is measured, never stopped.
  constexpr double kCallLimitSeconds = 600.0;
  bool loaded = true;
  for (const CheckDefinition* check : selected) {
    CheckResult result;
    if (check->unavailable) {
      result.name = check->name;
      result.kind = check->kind;
      result.status = CheckStatus::Unavailable;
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

}  // namespace ffglhost
