// The checks of `ffglhost validate`, each group adding its own, in the order
// they run: the contract first, then hardening, then the measurements.
#include "validation/CheckRegistry.h"

#include <algorithm>

#include "system/HostError.h"
#include "validation/CheckGroup.h"
#include "validation/ValidationChecks.h"

namespace ffglhost {

namespace {

// The groups, each with its name (the part of its checks' names before the
// dot) and its kind, which every check of the group has.
constexpr CheckGroup kLibrary{"library", CheckKind::Contract};
constexpr CheckGroup kParameters{"parameters", CheckKind::Contract};
constexpr CheckGroup kLifecycle{"lifecycle", CheckKind::Contract};
constexpr CheckGroup kFrames{"frames", CheckKind::Contract};
constexpr CheckGroup kCalls{"calls", CheckKind::Contract};
constexpr CheckGroup kHardening{"hardening", CheckKind::Hardening};
constexpr CheckGroup kTiming{"timing", CheckKind::Reported};

struct GroupRegistration {
  const CheckGroup& group;
  AddGroupChecks add;
};

// Which function adds which group's checks, in the order the checks run:
// the contract first, then hardening, then the measurements. A group's
// checks may come from several files (the parameter table from the
// library's answers, the values from an instance's), and the frames group's
// top-left check runs after the calls, where it has always run.
const GroupRegistration kRegistrations[] = {
    {kLibrary, AddLibraryChecks},
    {kParameters, AddParameterTableChecks},
    {kParameters, AddInstanceParameterChecks},
    {kLifecycle, AddLifecycleChecks},
    {kFrames, AddFrameChecks},
    {kCalls, AddCallChecks},
    {kFrames, AddOrientationChecks},
    {kHardening, AddParameterIndexChecks},
    {kHardening, AddHostHardeningChecks},
    {kHardening, AddEntryStateChecks},
    {kHardening, AddGLFaultChecks},
    {kTiming, AddTimingChecks},
};

bool Selected(const ValidateOptions& options, const CheckDefinition& check) {
  if (options.only.empty()) return true;
  const std::string& name = check.name;
  for (const std::string& wanted : options.only)
    if (name == wanted || name.rfind(wanted + ".", 0) == 0 || wanted == CheckKindName(check.kind)) return true;
  return false;
}

}  // namespace

const std::vector<CheckDefinition>& AllChecks() {
  static const std::vector<CheckDefinition> checks = [] {
    std::vector<CheckDefinition> list;
    for (const GroupRegistration& registration : kRegistrations) {
      GroupChecks group(registration.group, list);
      registration.add(group);
    }
    // The contract first, then hardening, then the measurements.
    std::stable_sort(list.begin(), list.end(), [](const CheckDefinition& a, const CheckDefinition& b) {
      return static_cast<int>(a.kind) < static_cast<int>(b.kind);
    });
    return list;
  }();
  return checks;
}

std::vector<const CheckDefinition*> SelectedChecks(const ValidateOptions& options) {
  std::vector<const CheckDefinition*> selected;
  for (const CheckDefinition& check : AllChecks())
    if (Selected(options, check)) selected.push_back(&check);
  if (selected.empty()) {
    std::string names;
    for (const std::string& name : CheckNames()) names += " " + name;
    throw UsageError("validate: --only selects no check; the checks are:" + names +
                     " (or a group: the part before the dot, or contract, hardening, reported)");
  }
  return selected;
}

const CheckDefinition* FindCheck(const std::string& name) {
  for (const CheckDefinition& check : AllChecks())
    if (name == check.name) return &check;
  return nullptr;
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

}  // namespace ffglhost
