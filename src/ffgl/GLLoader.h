// Loading the OpenGL entry points, once per process, at the first instantiation.
#pragma once

namespace ffgl {

// Runs GLEW on the first call (a context must be current) and answers the same
// from then on. GLEW reports "no GLX display" on a context without X although
// every entry point loaded; that code counts as success when GL answers
// glGetString(GL_VERSION). On macOS it first takes the 1.1 functions from
// OpenGL.framework by name (GLCoreEntryPoints); a framework without one of
// them fails the load.
bool LoadGLOnce();

}  // namespace ffgl
