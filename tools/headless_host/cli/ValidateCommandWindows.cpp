// ffglhost validate on Windows: the validator isolates every check in a forked
// child process with EGL contexts of its own, which Windows does not have.
#include <cstdio>

#include "Commands.h"

namespace ffglhost::cli {

int RunValidate(const std::vector<std::string>&) {
  std::fprintf(stderr,
               "ffglhost: 'validate' is built on Linux only; validate the plug-in's Linux build there "
               "(the Windows DLL is checked by scripts/test-windows.sh)\n");
  return 1;
}

}  // namespace ffglhost::cli
