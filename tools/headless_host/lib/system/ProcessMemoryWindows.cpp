#include <windows.h>

#include <malloc.h>

#include "system/ProcessMemory.h"

namespace ffglhost {

const char* ProcessMemoryName() { return "private memory"; }

// The committed private pages of the address space, added up region by
// region: what GetProcessMemoryInfo's PrivateUsage counts, read in a way that
// Wine answers too (its PrivateUsage stays 0 and its working set does not
// follow the heap).
double ProcessMemoryMiB() {
  size_t committed = 0;
  MEMORY_BASIC_INFORMATION region{};
  const char* address = nullptr;
  while (VirtualQuery(address, &region, sizeof region) == sizeof region) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) committed += region.RegionSize;
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (next <= address) break;
    address = next;
  }
  return committed > 0 ? static_cast<double>(committed) / (1024.0 * 1024.0) : -1.0;
}

void ReturnFreeMemory() { _heapmin(); }

}  // namespace ffglhost
