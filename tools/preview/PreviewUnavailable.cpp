// ffglhost built without the preview window (KIV_BUILD_PREVIEW off).
#include "Commands.h"
#include "HostError.h"

namespace ffglhost::cli {

int RunPreview(const std::vector<std::string>&) {
  throw HostError(
      "this ffglhost was built without the preview window; install libglfw3-dev and libimgui-dev and build with "
      "-DKIV_BUILD_PREVIEW=ON, or use 'ffglhost render'");
}

}  // namespace ffglhost::cli
