// The render target's create/release contract on a real context.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "GLObjectCensus.h"
#include "GLTest.h"
#include "ffgl/FFGLFBO.h"

namespace {

using ffglex::FFGLFBO;
using kivtest::GLTest;

// Binds the texture to GL_TEXTURE_2D on whatever unit is active, reads one property of mip level
// 0, then binds 0, so it leaves 0 bound rather than the earlier binding. A failed query leaves the
// preset 0.
GLint TextureLevel(GLuint texture, GLenum query) {
  GLint value = 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, query, &value);
  glBindTexture(GL_TEXTURE_2D, 0);
  return value;
}

// Same bind, query and unbind pattern as TextureLevel, but for per-texture parameters such as
// filters and wrap modes, which have no level.
GLint TextureParameter(GLuint texture, GLenum query) {
  GLint value = 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexParameteriv(GL_TEXTURE_2D, query, &value);
  glBindTexture(GL_TEXTURE_2D, 0);
  return value;
}

class FFGLFBOGLTest : public GLTest {};

// The 12 x 5 size is not square, so a swapped width and height fails the checks. Each format gets
// its own target, released at the end of its iteration.
TEST_F(FFGLFBOGLTest, CreatesEachFormatWithLinearClampedTexture) {
  for (GLenum format : {GL_RGBA8, GL_RGBA16F, GL_RGBA32F}) {
    // Adds the numeric enum value to any failure message, which tells the three iterations apart.
    SCOPED_TRACE(format);
    FFGLFBO target;
    ASSERT_TRUE(target.Create(12, 5, format));
    EXPECT_TRUE(target.Exists());
    EXPECT_EQ(target.GetWidth(), 12);
    EXPECT_EQ(target.GetHeight(), 5);
    EXPECT_EQ(target.GetInternalFormat(), format);
    EXPECT_TRUE(glIsFramebuffer(target.GetGLID()));
    // The texture must store exactly the sized format that was asked for. The cast is needed
    // because the query returns a GLint.
    EXPECT_EQ(TextureLevel(target.GetTexture(), GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(format));
    EXPECT_EQ(TextureLevel(target.GetTexture(), GL_TEXTURE_WIDTH), 12);
    EXPECT_EQ(TextureParameter(target.GetTexture(), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TextureParameter(target.GetTexture(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TextureParameter(target.GetTexture(), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TextureParameter(target.GetTexture(), GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    // The struct given to hosts must agree with the target's size and texture name. Only Width,
    // HardwareHeight and Handle are compared.
    const FFGLTextureStruct info = target.GetTextureInfo();
    EXPECT_EQ(info.Width, 12u);
    EXPECT_EQ(info.HardwareHeight, 5u);
    EXPECT_EQ(info.Handle, target.GetTexture());

    // The attachment query reads the currently bound framebuffer, so the bind must come first.
    // Binding 0 afterwards keeps later code from inheriting this target.
    glBindFramebuffer(GL_FRAMEBUFFER, target.GetGLID());
    GLint attached = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &attached);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(static_cast<GLuint>(attached), target.GetTexture());
    // The target is released before the next format's target is made in the same scope.
    target.Release();
  }
}

// Each refused size or format must return false and create no GL object.
TEST_F(FFGLFBOGLTest, RefusedCreationsLeaveNothingAllocated) {
  GLint maxSize = 0;
  // The "beyond the GL limit" case is one past the limit this context reports, so it depends on
  // the driver at run time.
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  const struct {
    const char* name;
    GLsizei width, height;
    GLenum format;
  } cases[] = {
      {"zero width", 0, 4, GL_RGBA8},
      {"negative height", 4, -1, GL_RGBA8},
      {"beyond the GL limit", maxSize + 1, 4, GL_RGBA16F},
      {"unsupported format", 4, 4, GL_RGB8},
      {"no format", 4, 4, 0},
  };
  // One census covers the whole loop, so an object left behind by any case shows up in the single
  // comparison after it.
  const auto before = kivtest::GLObjectCensus::Take();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FFGLFBO target;
    // Exists() and a zero texture name confirm that a refused Create stored nothing in the target.
    EXPECT_FALSE(target.Create(c.width, c.height, c.format));
    EXPECT_FALSE(target.Exists());
    EXPECT_EQ(target.GetTexture(), 0u);
  }
  EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(before), "");
}

// A live target refuses a second Create and keeps its 4 x 4 RGBA8 objects. After Release, the same
// 8 x 8 RGBA16F request succeeds.
TEST_F(FFGLFBOGLTest, CreatingOverAnExistingTargetFailsAndKeepsIt) {
  FFGLFBO target;
  ASSERT_TRUE(target.Create(4, 4, GL_RGBA8));
  const GLuint framebuffer = target.GetGLID();
  const GLuint texture = target.GetTexture();
  // The framebuffer and texture names saved above must survive this refused call, and so must the
  // width.
  EXPECT_FALSE(target.Create(8, 8, GL_RGBA16F));
  EXPECT_EQ(target.GetGLID(), framebuffer);
  EXPECT_EQ(target.GetTexture(), texture);
  EXPECT_EQ(target.GetWidth(), 4);
  target.Release();
  EXPECT_TRUE(target.Create(8, 8, GL_RGBA16F)) << "after release the target can be made again";
  target.Release();
}

TEST_F(FFGLFBOGLTest, ReleaseDeletesBothObjectsAndIsHarmlessTwice) {
  const auto before = kivtest::GLObjectCensus::Take();
  FFGLFBO target;
  target.Release();  // empty: nothing happens
  ASSERT_TRUE(target.Create(4, 4, GL_RGBA32F));
  // Create must add at least one object to the census, or the final comparison would prove
  // nothing.
  EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(before).empty(), false);
  target.Release();
  // The second Release must do nothing. After it, the target reports no objects and a width of 0.
  target.Release();
  EXPECT_FALSE(target.Exists());
  EXPECT_EQ(target.GetWidth(), 0);
  EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(before), "");
}

// Create must leave untouched the caller's separate draw and read framebuffers, the active unit
// and the 2D texture bound on that unit.
TEST_F(FFGLFBOGLTest, CreationKeepsTheCallersBindings) {
  FFGLFBO host, input, made;
  ASSERT_TRUE(host.Create(4, 4, GL_RGBA8));
  ASSERT_TRUE(input.Create(4, 4, GL_RGBA8));
  // Draw and read framebuffers differ here, so a restore through GL_FRAMEBUFFER, which sets both
  // at once, would fail the checks below.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, host.GetGLID());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, input.GetGLID());
  // Unit 2 holds a texture, so a Create that changes the active unit or rebinds the 2D target on
  // that unit would be caught.
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, input.GetTexture());

  ASSERT_TRUE(made.Create(8, 8, GL_RGBA16F));
  GLint draw = 0, read = 0, active = 0, bound = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(draw), host.GetGLID());
  EXPECT_EQ(static_cast<GLuint>(read), input.GetGLID());
  EXPECT_EQ(active, GL_TEXTURE2);
  EXPECT_EQ(static_cast<GLuint>(bound), input.GetTexture());

  // Returns the bindings to zero and unit 0 before the objects are released.
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  made.Release();
  input.Release();
  host.Release();
}

// Move construction empties the source. Move assignment into an empty target carries over the same
// framebuffer name and the 4 x 4 size.
TEST_F(FFGLFBOGLTest, MovingHandsOverTheObjects) {
  FFGLFBO first;
  ASSERT_TRUE(first.Create(4, 4, GL_RGBA8));
  const GLuint framebuffer = first.GetGLID();
  FFGLFBO second(std::move(first));
  EXPECT_FALSE(first.Exists());
  EXPECT_EQ(second.GetGLID(), framebuffer);
  FFGLFBO third;
  third = std::move(second);
  EXPECT_EQ(third.GetGLID(), framebuffer);
  EXPECT_EQ(third.GetWidth(), 4);
  // All three targets are released, the moved-from ones included, which relies on Release of an
  // empty target being harmless.
  third.Release();
  second.Release();
  first.Release();
}

// Moving onto a target that holds objects frees them: the moved-from side is
// left empty, and no name is left with an object that will never free it.
TEST_F(FFGLFBOGLTest, MoveAssignmentFreesWhatTheTargetHeld) {
  FFGLFBO kept, replaced;
  ASSERT_TRUE(kept.Create(4, 4, GL_RGBA8));
  ASSERT_TRUE(replaced.Create(2, 2, GL_RGBA16F));
  const GLuint oldFramebuffer = replaced.GetGLID(), oldTexture = replaced.GetTexture();
  const GLuint framebuffer = kept.GetGLID();
  replaced = std::move(kept);
  EXPECT_EQ(replaced.GetGLID(), framebuffer);
  EXPECT_EQ(replaced.GetWidth(), 4);
  EXPECT_FALSE(kept.Exists());
  EXPECT_EQ(kept.GetTexture(), 0u);
  // The names that replaced held before the assignment no longer name objects, so the assignment
  // deleted them.
  EXPECT_FALSE(glIsFramebuffer(oldFramebuffer));
  EXPECT_FALSE(glIsTexture(oldTexture));
  // The self-move goes through a reference and must keep the objects rather than release them.
  FFGLFBO& same = replaced;
  replaced = std::move(same);
  EXPECT_TRUE(replaced.Exists()) << "self-assignment released the target";
  replaced.Release();
}

}  // namespace
