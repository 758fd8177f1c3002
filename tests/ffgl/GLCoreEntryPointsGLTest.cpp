// The run-time loading of the GL 1.1 functions that the macOS build relies on
// (it links no GL library), run here against this system's GL library: every
// entry point found by name and working on the current context, and a clean
// failure that changes nothing when the library or a function is missing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GLTest.h"
#include "ffgl/GLCoreEntryPoints.h"
#include "platform/Platform.h"

namespace {

using ffgl::GLCoreEntryPoints;
using ffgl::LoadGLCoreEntryPoints;

class GLCoreEntryPointsGLTest : public kivtest::GLTest {};

TEST_F(GLCoreEntryPointsGLTest, EveryEntryPointComesFromTheSystemLibraryAndDrivesTheCurrentContext) {
  GLCoreEntryPoints gl;
  std::string error;
  ASSERT_TRUE(LoadGLCoreEntryPoints(platform::GLLibraryPath(), gl, error)) << error;
  int found = 0;
#define KIV_EXPECT_FOUND(result, name, parameters, arguments) \
  EXPECT_NE(gl.name, nullptr) << #name;                       \
  found += gl.name != nullptr;
  KIV_GL_CORE_ENTRY_POINTS(KIV_EXPECT_FOUND)
#undef KIV_EXPECT_FOUND
  EXPECT_EQ(found, ffgl::GLCoreEntryPointCount());

  // The looked-up functions are the context's own: what they make and say,
  // the directly linked ones see, and the other way round.
  ASSERT_NE(gl.glGetString(GL_VERSION), nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(gl.glGetString(GL_VERSION)),
               reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  GLint viewport[4] = {};
  glViewport(1, 2, 3, 4);
  gl.glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 3);
  GLuint texture = 0;
  gl.glGenTextures(1, &texture);
  gl.glBindTexture(GL_TEXTURE_2D, texture);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  EXPECT_TRUE(glIsTexture(texture));
  GLint filter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  EXPECT_EQ(filter, GL_NEAREST);
  gl.glBindTexture(GL_TEXTURE_2D, 0);
  gl.glDeleteTextures(1, &texture);
  EXPECT_FALSE(gl.glIsTexture(texture));
  glBindTexture(GL_TEXTURE_2D, 12345);  // not a texture of a core context
  EXPECT_EQ(gl.glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
  glViewport(0, 0, 1, 1);
}

// A library that exists but is no GL library, and a path that does not.
#if defined(_WIN32)
constexpr const char* kNotGL = "kernel32.dll";
#else
constexpr const char* kNotGL = "libEGL.so.1";
#endif

TEST_F(GLCoreEntryPointsGLTest, AMissingLibraryOrFunctionFailsWithItsNameAndLeavesTheTableAsItWas) {
  const struct {
    const char* library;
    const char* named;
  } cases[] = {
      {"/nonexistent/OpenGL.framework/OpenGL", "cannot open the OpenGL library /nonexistent/OpenGL.framework/OpenGL"},
      {kNotGL, "has no glBindTexture"},
      {"", "cannot open the OpenGL library"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    GLCoreEntryPoints gl;
    std::string error;
    ASSERT_TRUE(LoadGLCoreEntryPoints(platform::GLLibraryPath(), gl, error)) << error;
    const GLCoreEntryPoints before = gl;
    EXPECT_FALSE(LoadGLCoreEntryPoints(c.library, gl, error));
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
    EXPECT_EQ(std::memcmp(&before, &gl, sizeof gl), 0) << "a failed load changed the table";
  }
  EXPECT_EQ(platform::LibraryFunction(nullptr, "glGetString"), nullptr);
}

}  // namespace
