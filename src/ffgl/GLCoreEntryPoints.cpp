/*
 * Expands the single entry-point list three ways: as a count, as lookups into a local table, and
 * as the table that lives for the whole process. Each function is found by its string name through
 * the platform's library calls, and the caller's table is assigned only after the last name is
 * found.
 */
#include "ffgl/GLCoreEntryPoints.h"

#include "platform/Platform.h"

namespace ffgl {

int GLCoreEntryPointCount() {
  int count = 0;
// Each expansion adds one increment, so the count always equals the length of the list with no
// separate constant to keep in step.
#define KIV_GL_CORE_COUNT(result, name, parameters, arguments) ++count;
  KIV_GL_CORE_ENTRY_POINTS(KIV_GL_CORE_COUNT)
#undef KIV_GL_CORE_COUNT
  return count;
}

bool LoadGLCoreEntryPoints(const std::string& libraryPath, GLCoreEntryPoints& entryPoints, std::string& error) {
  void* library = platform::OpenLibrary(libraryPath);
  if (!library) {
    error = "cannot open the OpenGL library " + libraryPath;
    return false;
  }
  GLCoreEntryPoints found;
// #name gives each entry's string for the lookup and the message, and decltype gives each slot's
// pointer type for the cast.
#define KIV_GL_CORE_LOOKUP(result, name, parameters, arguments)                                   \
  found.name = reinterpret_cast<decltype(found.name)>(platform::LibraryFunction(library, #name)); \
  if (!found.name) {                                                                              \
    error = "the OpenGL library " + libraryPath + " has no " #name;                               \
    return false;                                                                                 \
  }
  KIV_GL_CORE_ENTRY_POINTS(KIV_GL_CORE_LOOKUP)
#undef KIV_GL_CORE_LOOKUP
  entryPoints = found;
  return true;
}

GLCoreEntryPoints& ProcessGLCoreEntryPoints() {
  // A function-local static, so the table is built on first use, with every slot null from its
  // member initializers.
  static GLCoreEntryPoints entryPoints;
  return entryPoints;
}

}  // namespace ffgl
