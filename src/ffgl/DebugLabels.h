// Names for GL objects that a GPU debugger shows ("mask field" instead of
// "Texture 14"), through GL_KHR_debug. Labels are set when an object is made,
// never per frame; without the extension nothing is labelled or queried.
#pragma once
#include <GL/glew.h>

namespace ffglex {

// Whether the loaded GL offers GL_KHR_debug (or GL 4.3, which includes it).
// Decided from what the loader found at start: no GL call.
bool DebugLabelsAvailable();

// Labels the object `name` of kind `identifier` (GL_PROGRAM, GL_TEXTURE,
// GL_FRAMEBUFFER, ...); does nothing for name 0, a null label or without
// GL_KHR_debug.
void LabelObject(GLenum identifier, GLuint name, const char* label);

}  // namespace ffglex
