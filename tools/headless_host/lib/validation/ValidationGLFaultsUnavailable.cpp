// Where the host cannot stand between a plug-in and its GL library (no ELF
// symbol interposition), the GL-faults check is listed but cannot run.
#include "validation/CheckGroup.h"

namespace ffglhost {

void AddGLFaultChecks(GroupChecks& group) {
  group.Add(kGLFaultsCheck, nullptr).unavailable =
      "making the driver fail inside the plug-in's GL calls needs Linux's dynamic linker to put the host's GL "
      "functions before the driver's; run it on the plug-in's Linux build";
}

}  // namespace ffglhost
