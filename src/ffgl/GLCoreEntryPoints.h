// The OpenGL 1.1 entry points. GLEW loads everything newer at run time but
// leaves these to the linker; where no GL library is linked (macOS, whose
// OpenGL.framework is only looked up at run time) they come from the library
// by name as well, into one table per process.
#pragma once
#include <GL/glew.h>

#include <string>

// X(return type, name, parameters, arguments) for every 1.1 function that the
// plug-in and GLEW call. A function missing here fails the macOS link.
#define KIV_GL_CORE_ENTRY_POINTS(X)                                                                                \
  X(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))                                       \
  X(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))                                    \
  X(void, glDisable, (GLenum cap), (cap))                                                                          \
  X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                           \
  X(void, glEnable, (GLenum cap), (cap))                                                                           \
  X(void, glGenTextures, (GLsizei n, GLuint * textures), (n, textures))                                            \
  X(GLenum, glGetError, (void), ())                                                                                \
  X(void, glGetIntegerv, (GLenum pname, GLint * params), (pname, params))                                          \
  X(const GLubyte*, glGetString, (GLenum name), (name))                                                            \
  X(void, glGetTexParameteriv, (GLenum target, GLenum pname, GLint * params), (target, pname, params))             \
  X(GLboolean, glIsEnabled, (GLenum cap), (cap))                                                                   \
  X(GLboolean, glIsTexture, (GLuint texture), (texture))                                                           \
  X(void, glPolygonMode, (GLenum face, GLenum mode), (face, mode))                                                 \
  X(void, glTexImage2D,                                                                                            \
    (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, \
     GLenum type, const void* pixels),                                                                             \
    (target, level, internalformat, width, height, border, format, type, pixels))                                  \
  X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))                     \
  X(void, glTexParameteriv, (GLenum target, GLenum pname, const GLint* params), (target, pname, params))           \
  X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))

namespace ffgl {

struct GLCoreEntryPoints {
#define KIV_GL_CORE_SLOT(result, name, parameters, arguments) result(GLAPIENTRY* name) parameters = nullptr;
  KIV_GL_CORE_ENTRY_POINTS(KIV_GL_CORE_SLOT)
#undef KIV_GL_CORE_SLOT
};

// How many entry points the table holds.
int GLCoreEntryPointCount();

// Opens the GL library `libraryPath` (kept loaded) and looks every entry point
// up by name. All or nothing: when the library cannot be opened or lacks one
// of them, `entryPoints` is left as it was and `error` names the library or
// the first missing function.
bool LoadGLCoreEntryPoints(const std::string& libraryPath, GLCoreEntryPoints& entryPoints, std::string& error);

// The table of the process: filled by LoadGLOnce where GL is loaded at run
// time, empty elsewhere.
GLCoreEntryPoints& ProcessGLCoreEntryPoints();

}  // namespace ffgl
