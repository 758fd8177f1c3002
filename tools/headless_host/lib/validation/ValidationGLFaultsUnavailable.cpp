// Where the host cannot stand between a plug-in and its GL library (no ELF
// symbol interposition), the GL-faults check is listed but cannot run.
#include "validation/ValidationChecks.h"

namespace ffglhost {

void AddGLFaultChecks(std::vector<CheckDefinition>& checks) {
  checks.push_back({kGLFaultsCheck, CheckKind::Hardening, true, nullptr,
                    "making the driver fail inside the plug-in's GL calls needs Linux's dynamic linker to put the "
                    "host's GL functions before the driver's; run it on the plug-in's Linux build"});
}

}  // namespace ffglhost
