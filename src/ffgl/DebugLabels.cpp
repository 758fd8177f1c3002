/*
 * GL objects get labels only when the loader found the extension or GL 4.3 and glObjectLabel
 * loaded.
 */
#include "ffgl/DebugLabels.h"

namespace ffglex {

bool DebugLabelsAvailable() { return (GLEW_KHR_debug || GLEW_VERSION_4_3) && glObjectLabel != nullptr; }

void LabelObject(GLenum identifier, GLuint name, const char* label) {
  if (name == 0 || label == nullptr || !DebugLabelsAvailable()) return;
  // Length -1 tells GL the label is NUL-terminated.
  glObjectLabel(identifier, name, -1, label);
}

}  // namespace ffglex
