// The checks of `ffglhost validate`, each group adding its own, in the order
// they run: the contract first, then hardening, then the measurements.
#include "validation/CheckRegistry.h"

#include <algorithm>

#include "system/HostError.h"
#include "validation/ValidationChecks.h"

namespace ffglhost {

namespace {

bool Selected(const ValidateOptions& options, const CheckDefinition& check) {
  if (options.only.empty()) return true;
  const std::string name = check.name;
  for (const std::string& wanted : options.only)
    if (name == wanted || name.rfind(wanted + ".", 0) == 0 || wanted == CheckKindName(check.kind)) return true;
  return false;
}

}  // namespace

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
