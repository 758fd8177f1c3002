// Rounds of random host calls (HostCallFuzzer.h) against the plug-in, the GL
// state checked after every call: the calls group sends the host contract's
// calls, the hardening group hostile ones.
#pragma once
#include <string>

#include "validation/HostCallFuzzer.h"
#include "validation/ValidationChecks.h"

namespace ffglhost {

// Up to `rounds` rounds of calls of `kind` (fewer for a slow plug-in); what
// was sent, for the check's detail.
std::string RunHostCalls(CheckContext& context, FuzzCalls kind, int rounds);

}  // namespace ffglhost
