// Each scoped binding binds, and its end puts the host's default back.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "host/DefaultState.h"
#include "GLProbe.h"
#include "GLTest.h"
#include "ffgl/ScopedBindings.h"

namespace {

using kivtest::GLTest;

GLint Integer(GLenum query) {
  GLint value = 0;
  glGetIntegerv(query, &value);
  return value;
}

// Looks without disturbing: the active unit is put back as it was.
GLint TextureOnUnit(GLuint unit) {
  const GLint active = Integer(GL_ACTIVE_TEXTURE);
  // The unit enum is formed as GL_TEXTURE0 plus the index, which relies on the unit enums being
  // consecutive.
  glActiveTexture(GL_TEXTURE0 + unit);
  const GLint texture = Integer(GL_TEXTURE_BINDING_2D);
  glActiveTexture(static_cast<GLenum>(active));
  return texture;
}

// The 8 x 8 host target is the default draw and read framebuffer with an 8 x 8 viewport. The 4 x 4
// other target supplies a framebuffer and texture that differ from the defaults.
class ScopedBindingsGLTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    host_ = std::make_unique<kivtest::ProbeTarget>(8, 8);
    other_ = std::make_unique<kivtest::ProbeTarget>(4, 4);
    bindings_.drawFramebuffer = bindings_.readFramebuffer = host_->framebuffer();
    bindings_.viewport[2] = bindings_.viewport[3] = 8;
    ffglhost::ApplyDefaultState(bindings_);
  }
  void TearDown() override {
    ffglhost::ApplyDefaultState({});
    other_.reset();
    host_.reset();
    GLTest::TearDown();
  }
  std::unique_ptr<kivtest::ProbeTarget> host_, other_;
  ffglhost::HostBindings bindings_;
};

// Each case opens its scope around a body that records whether the binding holds. After the scope
// closes, the state must match the host defaults again.
TEST_F(ScopedBindingsGLTest, EachScopeBindsAndUndoes) {
  kivtest::ProbeProgram program(kivtest::kProbeQuadVS,
                                "#version 410 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0); }\n");
  ASSERT_TRUE(program.valid()) << program.log();
  const GLuint texture = other_->texture();
  const struct {
    const char* name;
    std::function<void(const std::function<void()>&)> scope;
    std::function<bool()> boundInside;
  } cases[] = {
      {"program",
       [&](auto body) {
         ffglex::ScopedShaderBinding s(program.id());
         body();
       },
       [&] { return Integer(GL_CURRENT_PROGRAM) == static_cast<GLint>(program.id()); }},
      {"active unit",
       [&](auto body) {
         ffglex::ScopedActiveTextureUnit s(7);
         body();
       },
       [&] { return Integer(GL_ACTIVE_TEXTURE) == GL_TEXTURE7; }},
      {"texture on the active unit",
       [&](auto body) {
         ffglex::Scoped2DTextureBinding s(texture);
         body();
       },
       [&] { return TextureOnUnit(0) == static_cast<GLint>(texture); }},
      {"unit then texture",
       [&](auto body) {
         ffglex::ScopedActiveTextureUnit unit(3);
         ffglex::ScopedTextureBinding s(GL_TEXTURE_2D, texture);
         body();
       },
       [&] {
         const bool active = Integer(GL_ACTIVE_TEXTURE) == GL_TEXTURE3;
         return active && TextureOnUnit(3) == static_cast<GLint>(texture);
       }},
      {"texture on a unit",
       [&](auto body) {
         ffglex::ScopedTextureUnitBinding s(5, texture);
         body();
       },
       [&] { return TextureOnUnit(5) == static_cast<GLint>(texture) && Integer(GL_ACTIVE_TEXTURE) == GL_TEXTURE0; }},
      {"framebuffer",
       [&](auto body) {
         ffglex::ScopedFBOBinding s(other_->framebuffer());
         body();
       },
       [&] {
         return Integer(GL_DRAW_FRAMEBUFFER_BINDING) == static_cast<GLint>(other_->framebuffer()) &&
                Integer(GL_READ_FRAMEBUFFER_BINDING) == static_cast<GLint>(other_->framebuffer());
       }},
      {"viewport",
       [&](auto body) {
         ffglex::ScopedViewport s(1, 2, 3, 4);
         body();
       },
       [&] {
         GLint v[4];
         glGetIntegerv(GL_VIEWPORT, v);
         return v[0] == 1 && v[1] == 2 && v[2] == 3 && v[3] == 4;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool inside = false;
    // The body runs inside the scope, so boundInside sees the state while the binding is live.
    c.scope([&] { inside = c.boundInside(); });
    EXPECT_TRUE(inside);
    EXPECT_EQ(ffglhost::CheckDefaultState(bindings_), "");
    // The defaults are reapplied, so a case that failed to restore cannot spoil the next case.
    ffglhost::ApplyDefaultState(bindings_);
  }
}

// The read framebuffer differs from the host default. The scope must restore what was bound, host
// for draw and other for read, not the defaults from bindings_.
TEST_F(ScopedBindingsGLTest, FramebufferScopeRestoresDifferentDrawAndRead) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, other_->framebuffer());
  {
    ffglex::ScopedFBOBinding target(0);
    EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);
  }
  EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(host_->framebuffer()));
  EXPECT_EQ(Integer(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(other_->framebuffer()));
}

// Each unit scope restores only its own unit. Ending the first scope first returns unit 1 to 0 and
// leaves unit 9 bound.
TEST_F(ScopedBindingsGLTest, ScopesOfSeveralUnitsUndoInAnyOrder) {
  auto first = std::make_unique<ffglex::ScopedTextureUnitBinding>(1, other_->texture());
  auto second = std::make_unique<ffglex::ScopedTextureUnitBinding>(9, host_->texture());
  EXPECT_EQ(TextureOnUnit(1), static_cast<GLint>(other_->texture()));
  EXPECT_EQ(TextureOnUnit(9), static_cast<GLint>(host_->texture()));
  first.reset();  // not the reverse order
  EXPECT_EQ(TextureOnUnit(1), 0);
  EXPECT_EQ(TextureOnUnit(9), static_cast<GLint>(host_->texture()));
  second.reset();
  EXPECT_EQ(ffglhost::CheckDefaultState(bindings_), "");
}

}  // namespace
