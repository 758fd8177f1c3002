// ffglhost soak on Windows: the soak reads resident memory from /proc, which
// Windows does not have.
#include <cstdio>

#include "Commands.h"

namespace ffglhost::cli {

int RunSoak(const std::vector<std::string>&) {
  std::fprintf(stderr, "ffglhost: 'soak' is built on Linux only; soak the plug-in's Linux build there\n");
  return 1;
}

}  // namespace ffglhost::cli
