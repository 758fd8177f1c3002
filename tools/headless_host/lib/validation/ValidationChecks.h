// The checks of `ffglhost validate`, as the runner sees them. A check runs in
// a child process: it throws (CheckFailure, HostError, anything) to stop with
// a failure, or reports a fault with `fault` and goes on to find the others;
// it returns a short note of what it checked or measured. A check that
// reported a fault fails, with each distinct fault listed. `note` reports a
// finding that is no fault; it is listed beside the result.
#pragma once
#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/PluginDescription.h"
#include "validation/Validation.h"

namespace ffglhost {

class CheckFailure : public std::runtime_error {
 public:
  explicit CheckFailure(const std::string& reason, std::string situation = "")
      : std::runtime_error(reason), situation_(std::move(situation)) {}
  // Where it happened when the reason does not say ("at 64x36"), or "".
  const std::string& situation() const { return situation_; }

 private:
  std::string situation_;
};

struct CheckContext {
  const ValidateOptions& options;
  std::mt19937_64 random;
  // Tells the runner what the check is doing now: a crash or a hang is
  // reported with the last step.
  std::function<void(const std::string&)> step;
  // Reports one fault and lets the check go on.
  std::function<void(const Finding&)> fault;
  // Reports what a host maker should know but no fault: an ecosystem
  // convention that differs from the strict contract. Never fails a check.
  std::function<void(const Finding&)> note;

  // `base` at level 1, growing linearly with the level.
  int Scaled(int base) const { return base * options.level; }
  // `planned` repetitions (already scaled) of work that draws about
  // `framesEach` frames, sized from the time of a frame measured at the
  // check's start: no more than fit in the check's frame budget, never fewer
  // than `minimum`. A plug-in fast enough does all it planned (so that a seed
  // repeats the same calls); a slow one does fewer, and `sizing` says so.
  int Sized(int planned, double frameMilliseconds, const char* what, double framesEach = 1.0, int minimum = 1);
  // What the check cut for a slow plug-in, for its detail ("" when nothing).
  std::string sizing;
  float Uniform(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
  }
  uint32_t Below(uint32_t count) { return static_cast<uint32_t>(random() % count); }
};

// What a check does: returns a short note of what it checked or measured.
using CheckRun = std::function<std::string(CheckContext&)>;

// A check as its group made it (CheckGroup.h).
struct CheckDefinition {
  std::string name;  // "lifecycle.viewports": the group's name, a dot, the check's
  CheckKind kind;    // its group's
  bool needsLibrary;  // skipped when the library did not load
  CheckRun run;
  // Why the check cannot run on this platform, or null. Such a check is
  // skipped with this note and never judged.
  const char* unavailable = nullptr;
  // For a contract check: what a real host does that the check protects,
  // which is what makes its failures faults (the check table of the
  // documentation shows it). What only departs from a convention is a note.
  const char* protects = nullptr;
};

// The GL-faults check of the hardening group, as both its files add it.
constexpr const char* kGLFaultsCheck = "gl-faults";

// Receives the report lines of a check as they are written (CheckMessage.h).
using ReportChannel = std::function<void(const std::string&)>;

// Runs `check` in this process and writes its report on `report`, one
// CheckMessage a line: its steps, faults and notes as they come, then how it
// ended (the runner adds the step an exception came in).
void RunCheckHere(const CheckDefinition& check, const ValidateOptions& options, const ReportChannel& report);

// The check of that name, or null.
const CheckDefinition* FindCheck(const std::string& name);

}  // namespace ffglhost
