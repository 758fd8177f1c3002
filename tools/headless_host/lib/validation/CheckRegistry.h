// The registry of `ffglhost validate`'s checks (CheckGroup.h: each group
// adds its own), in the order they run.
#pragma once
#include <vector>

#include "validation/ValidationChecks.h"

namespace ffglhost {

// Every check, the contract first, then hardening, then the measurements.
const std::vector<CheckDefinition>& AllChecks();
// The checks `options.only` selects (all when it names none); throws
// UsageError, naming every check, when it selects none.
std::vector<const CheckDefinition*> SelectedChecks(const ValidateOptions& options);

}  // namespace ffglhost
