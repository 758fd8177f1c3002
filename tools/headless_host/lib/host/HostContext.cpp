/*
 * Throws HostError if the context did not come up, and next if GL cannot be loaded into it.
 */
#include "host/HostContext.h"

#include "system/HostError.h"

namespace ffglhost {

HostContext::HostContext() {
  if (!context_.valid()) throw HostError("no OpenGL 4.1 context: " + context_.error());
  std::string error;
  if (!LoadGLFunctions(&error)) throw HostError(error);
}

}  // namespace ffglhost
