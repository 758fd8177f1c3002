// The framebuffers through which the physics pass writes the spring and the
// physics picture in one draw: what they refuse, that one draw fills both
// targets without touching the host's state, and that they follow the field
// targets through re-creation and release.
#include <gtest/gtest.h>

#include "host/DefaultState.h"
#include "EffectHost.h"
#include "GLObjectCensus.h"
#include "framework/passes/field/FieldTargets.h"
#include "framework/gl/MultiTargetFramebuffer.h"
#include "framework/gl/PassDraw.h"
#include "framework/gl/RenderTargets.h"
#include "framework/passes/PassTexts.h"

namespace {

using kivfx::MultiTargetFramebuffer;
using pipelinetest::RGBA;

class PhysicsOutputsGLTest : public kivtest::GLTest {};

// The texture on a colour attachment of `framebuffer`.
GLuint AttachedTexture(GLuint framebuffer, GLenum attachment) {
  ffglex::ScopedFBOBinding bound(framebuffer);
  GLint name = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
  return static_cast<GLuint>(name);
}

TEST_F(PhysicsOutputsGLTest, RefusesWhatItCannotDrawIntoAndLeavesNothing) {
  ffglex::FFGLFBO a, b, wide, missing;
  ASSERT_TRUE(a.Create(8, 4, GL_RGBA16F));
  ASSERT_TRUE(b.Create(8, 4, GL_RGBA16F));
  ASSERT_TRUE(wide.Create(9, 4, GL_RGBA16F));
  const struct {
    const char* name;
    const ffglex::FFGLFBO& first;
    const ffglex::FFGLFBO& second;
  } cases[] = {{"no first target", missing, b}, {"no second target", a, missing}, {"different sizes", a, wide}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kivtest::GLObjectCensus before = kivtest::GLObjectCensus::Take();
    MultiTargetFramebuffer both;
    EXPECT_FALSE(both.Create(c.first, c.second));
    EXPECT_FALSE(both.Exists());
    EXPECT_EQ(both.GetWidth(), 0);
    EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(before), "");
  }

  MultiTargetFramebuffer both;
  ASSERT_TRUE(both.Create(a, b));
  const GLuint name = both.GetGLID();
  EXPECT_FALSE(both.Create(b, a)) << "a framebuffer that still exists is not made again";
  EXPECT_EQ(both.GetGLID(), name);
  EXPECT_EQ(AttachedTexture(name, GL_COLOR_ATTACHMENT0), a.GetTexture());
  both.Release();
  for (ffglex::FFGLFBO* target : {&a, &b, &wide}) target->Release();
}

struct TwoOutputsProgram {
  static constexpr const char* kStem = "two outputs";
  enum Sampler { kSamplerCount };
  static constexpr std::array<kivfx::SamplerUnit, kSamplerCount> kSamplers{};
  enum Uniform { kUniformCount };
  static constexpr std::array<kivfx::UniformSpec, kUniformCount> kUniforms{};
};

// A program with two outputs draws each into its own target; the host's
// framebuffer, its draw buffers and every default binding stay as they were.
TEST_F(PhysicsOutputsGLTest, OneDrawFillsBothTargetsAndLeavesTheHostAsItWas) {
  const char* kTwoOutputsFS =
      "#version 410 core\n"
      "in vec2 uv;\n"
      "layout(location = 0) out vec4 first;\n"
      "layout(location = 1) out vec4 second;\n"
      "void main() { first = vec4(0.25, uv.x, 0.0, 1.0); second = vec4(-0.5, 0.0, uv.y, 2.0); }\n";
  kivtest::ProbeTarget host(4, 4);
  const ffglhost::HostBindings hostBindings{host.framebuffer(), host.framebuffer(), {1, 1, 2, 2}};
  ffglhost::ApplyDefaultState(hostBindings);

  ffglex::FFGLFBO first, second;
  ASSERT_TRUE(first.Create(8, 4, GL_RGBA16F));
  ASSERT_TRUE(second.Create(8, 4, GL_RGBA16F));
  MultiTargetFramebuffer both;
  ASSERT_TRUE(both.Create(first, second));
  EXPECT_EQ(ffglhost::CheckDefaultState(hostBindings), "") << "after creation";
  EXPECT_EQ(both.GetWidth(), 8);
  EXPECT_EQ(both.GetHeight(), 4);

  kivfx::PassProgram<TwoOutputsProgram> program;
  ffglex::FFGLScreenQuad quad;
  ASSERT_TRUE(program.Compile(kQuadVS, kTwoOutputsFS));
  ASSERT_TRUE(quad.Initialise());
  {
    kivfx::FrameBindings bindings({{host.framebuffer(), host.framebuffer()}, {1, 1, 2, 2}});
    kivfx::DrawPass(bindings, program, quad, kivfx::PassTarget::Into(both), {}, {});
  }
  EXPECT_EQ(ffglhost::CheckDefaultState(hostBindings), "") << "after the draw";
  GLint hostDrawBuffer = 0;
  glGetIntegerv(GL_DRAW_BUFFER1, &hostDrawBuffer);
  EXPECT_EQ(hostDrawBuffer, GL_NONE) << "the host's framebuffer got a second draw buffer";

  // Texel (6, 1): uv (0.8125, 0.375).
  EXPECT_EQ(pipelinetest::TargetTexel(first, 6, 1), (RGBA{0.25f, 0.8125f, 0.0f, 1.0f}));
  EXPECT_EQ(pipelinetest::TargetTexel(second, 6, 1), (RGBA{-0.5f, 0.0f, 0.375f, 2.0f}));

  program.Release();
  quad.Release();
  both.Release();
  first.Release();
  second.Release();
  ffglhost::ApplyDefaultState({});
}

// Every re-creation of the field targets frames the new spring and physics
// textures (a stale output would keep drawing into the old ones), and the
// release leaves nothing.
TEST_F(PhysicsOutputsGLTest, FollowTheFieldTargetsThroughRecreationAndRelease) {
  const kivtest::GLObjectCensus before = kivtest::GLObjectCensus::Take();
  kivfx::FieldTargets fields;
  for (const kivfx::PixelSize size : {kivfx::PixelSize{480, 120}, kivfx::PixelSize{480, 270}}) {
    SCOPED_TRACE(size.height);
    ASSERT_TRUE(fields.Create(size, false, false));
    const kivfx::PhysicsPairs& physics = fields.physics;
    ASSERT_TRUE(physics.Exists());
    for (int i = 0; i < 2; ++i) {
      const MultiTargetFramebuffer& output = physics.outputs[i];
      EXPECT_EQ(output.GetWidth(), size.width);
      EXPECT_EQ(output.GetHeight(), size.height);
      EXPECT_EQ(AttachedTexture(output.GetGLID(), GL_COLOR_ATTACHMENT0), physics.spring[i].GetTexture());
      EXPECT_EQ(AttachedTexture(output.GetGLID(), GL_COLOR_ATTACHMENT1), physics.physics[i].GetTexture());
    }
    EXPECT_EQ(&physics.NextOutput(), &physics.outputs[1 - physics.index]);
  }
  fields.Release();
  EXPECT_FALSE(fields.physics.outputs[0].Exists());
  EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(before), "");
}

}  // namespace
