/*
 * Reads the resident page count, the second field of /proc/self/statm, and turns it into MiB; on
 * glibc, trimming the malloc heap hands freed memory back first.
 */
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>

#include "system/ProcessMemory.h"

namespace ffglhost {

const char* ProcessMemoryName() { return "resident memory"; }

double ProcessMemoryMiB() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return -1.0;
  long size = 0, resident = 0;
  const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
  std::fclose(statm);
  if (read != 2) return -1.0;
  // Pages times page size: 25600 resident pages of 4096 bytes give 100 MiB.
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void ReturnFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace ffglhost
