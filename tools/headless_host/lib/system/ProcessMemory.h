// The memory of this process that the soak follows, as each platform tells
// it: resident memory on Linux (/proc/self/statm); on Windows the committed
// private pages (what GetProcessMemoryInfo calls PrivateUsage, added up with
// VirtualQuery), which a leak raises whether or not the system keeps its
// pages in memory. One implementation per platform sits beside this header.
#pragma once

namespace ffglhost {

// What the reports call it: "resident memory", "private memory".
const char* ProcessMemoryName();

// The measure in MiB, or -1 when it cannot be read.
double ProcessMemoryMiB();

// Hands memory that the C runtime keeps free back to the system where it
// can, so that freed memory does not read as used.
void ReturnFreeMemory();

}  // namespace ffglhost
