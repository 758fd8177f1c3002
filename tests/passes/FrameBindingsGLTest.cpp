// A frame's bindings: passes bind through one record, and the host's state
// comes back once, at the frame's end, whatever the passes and the code the
// record does not see (an effect's hook) bound in between.
#include <gtest/gtest.h>

#include "GLProbe.h"
#include "GLTest.h"
#include "PassRun.h"
#include "framework/gl/FrameBindings.h"

namespace {

using kivtest::GLTest;

GLint Integer(GLenum name) {
  GLint value = -1;
  glGetIntegerv(name, &value);
  return value;
}

GLint TextureOnUnit(GLuint unit) {
  glActiveTexture(GL_TEXTURE0 + unit);
  const GLint texture = Integer(GL_TEXTURE_BINDING_2D);
  glActiveTexture(GL_TEXTURE0);
  return texture;
}

struct HostState {
  GLint draw, read, program, vertexArray, activeUnit;
  GLint viewport[4];
};

HostState Observe() {
  HostState state{Integer(GL_DRAW_FRAMEBUFFER_BINDING), Integer(GL_READ_FRAMEBUFFER_BINDING),
                  Integer(GL_CURRENT_PROGRAM), Integer(GL_VERTEX_ARRAY_BINDING), Integer(GL_ACTIVE_TEXTURE), {}};
  glGetIntegerv(GL_VIEWPORT, state.viewport);
  return state;
}

using FrameBindingsGLTest = GLTest;

// The host draws into one framebuffer and reads from another, at a viewport
// that is not the target's; the frame binds targets, a program, textures on
// several units and a vertex array, and forgets once in the middle, as
// around an effect's hook.
TEST_F(FrameBindingsGLTest, TheHostsStateComesBackOnceWhenTheFrameEnds) {
  kivtest::ProbeTarget hostDraw(8, 8), hostRead(8, 8), passTarget(4, 4);
  kivtest::ProbeTexture texture(2, 2, passtest::Fill(2, 2, {1, 0, 0, 1}));
  kivtest::ProbeProgram program(
      "#version 410 core\nvoid main() { gl_Position = vec4(0.0); }\n",
      "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
  ASSERT_TRUE(program.valid()) << program.log();
  GLuint vertexArray = 0;
  glGenVertexArrays(1, &vertexArray);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, hostDraw.framebuffer());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, hostRead.framebuffer());
  glViewport(1, 2, 5, 6);
  const kivfx::HostBindings host{{hostDraw.framebuffer(), hostRead.framebuffer()}, {1, 2, 5, 6}};

  for (bool forget : {false, true}) {
    SCOPED_TRACE(forget ? "with a forget in the middle" : "straight");
    {
      kivfx::FrameBindings bindings(host);
      bindings.Target(passTarget.framebuffer(), {0, 0, 4, 4});
      bindings.Program(program.id());
      bindings.Texture(0, texture.id());
      bindings.Texture(7, texture.id());
      bindings.VertexArray(vertexArray);
      EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(passTarget.framebuffer()));
      EXPECT_EQ(TextureOnUnit(7), static_cast<GLint>(texture.id()));
      if (forget) {
        bindings.Forget();
        EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0) << "code after a forget finds unit 0 active";
        glActiveTexture(GL_TEXTURE3);  // what a hook may leave
        glActiveTexture(GL_TEXTURE0);
      }
      bindings.Texture(15, texture.id());
      bindings.HostTarget();
      EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(hostDraw.framebuffer()));
      EXPECT_EQ(Integer(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(hostRead.framebuffer()));
    }
    const HostState after = Observe();
    EXPECT_EQ(after.draw, static_cast<GLint>(hostDraw.framebuffer()));
    EXPECT_EQ(after.read, static_cast<GLint>(hostRead.framebuffer()));
    EXPECT_EQ(after.program, 0);
    EXPECT_EQ(after.vertexArray, 0);
    EXPECT_EQ(after.activeUnit, GL_TEXTURE0);
    EXPECT_EQ(after.viewport[0], 1);
    EXPECT_EQ(after.viewport[1], 2);
    EXPECT_EQ(after.viewport[2], 5);
    EXPECT_EQ(after.viewport[3], 6);
    for (GLuint unit : {0u, 7u, 15u}) EXPECT_EQ(TextureOnUnit(unit), 0) << "unit " << unit;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteVertexArrays(1, &vertexArray);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A texture name that GL handed out again (a target re-made mid-frame) is
// bound anew after a forget, although the record held the same name.
TEST_F(FrameBindingsGLTest, AfterAForgetTheSameNameIsBoundAgain) {
  kivtest::ProbeTexture texture(2, 2, passtest::Fill(2, 2, {0, 1, 0, 1}));
  kivfx::FrameBindings bindings({{0, 0}, {0, 0, 8, 8}});
  bindings.Texture(2, texture.id());
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, 0);  // as deleting and re-making the texture would leave it
  glActiveTexture(GL_TEXTURE0);
  bindings.Forget();
  bindings.Texture(2, texture.id());
  EXPECT_EQ(TextureOnUnit(2), static_cast<GLint>(texture.id()));
}

// A unit past the pass input table is a fault of the pass: debug builds
// stop at an assertion; release builds bind nothing and leave no GL error.
TEST_F(FrameBindingsGLTest, AUnitPastTheTableIsNeverBound) {
#ifndef NDEBUG
  GTEST_SKIP() << "debug builds assert instead";
#else
  kivtest::ProbeTexture texture(2, 2, passtest::Fill(2, 2, {0, 1, 0, 1}));
  {
    kivfx::FrameBindings bindings({{0, 0}, {0, 0, 8, 8}});
    bindings.Texture(kivfx::kMaxPassInputs, texture.id());
  }
  EXPECT_EQ(TextureOnUnit(kivfx::kMaxPassInputs), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
#endif
}

}  // namespace
