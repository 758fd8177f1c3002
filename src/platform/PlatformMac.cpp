#include <OpenGL/OpenGL.h>

#include "platform/Platform.h"

namespace platform {

void* CurrentGLContext() { return CGLGetCurrentContext(); }

}  // namespace platform
