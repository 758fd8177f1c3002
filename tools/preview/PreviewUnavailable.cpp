// ffglhost built without the preview window: on Windows, where its window
// is not built, and on Linux with KIV_BUILD_PREVIEW off.
#include "Commands.h"
#include "system/HostError.h"

namespace ffglhost::cli {

const char* PreviewNotInThisBuild() {
#if defined(_WIN32)
  return "the preview window is built on Linux only; 'ffglhost render' draws the same frames into PNG files";
#else
  return "this ffglhost was built without the preview window; build it with -DKIV_BUILD_PREVIEW=ON (it needs GLFW "
         "and Dear ImGui: scripts/install-deps.sh installs them), or use 'ffglhost render'";
#endif
}

int RunPreview(const std::vector<std::string>&) {
  throw NotInThisBuild(std::string("'preview' is not in this build: ") + PreviewNotInThisBuild());
}

}  // namespace ffglhost::cli
