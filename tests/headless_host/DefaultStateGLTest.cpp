// The strict host's check of the default GL state must notice every kind of
// state a plug-in can leave behind, and name it.
#include <GL/glew.h>

#include <functional>

#include "host/DefaultState.h"
#include "GLProbe.h"
#include "GLTest.h"

namespace {

using kivtest::GLTest;

class DefaultStateGLTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    target_ = std::make_unique<kivtest::ProbeTarget>(8, 8);
    host_.drawFramebuffer = host_.readFramebuffer = target_->framebuffer();
    host_.viewport[2] = host_.viewport[3] = 8;
    ffglhost::ApplyDefaultState(host_);
  }
  void TearDown() override {
    ffglhost::ApplyDefaultState({});
    target_.reset();
    GLTest::TearDown();
  }
  ffglhost::HostBindings host_;
  std::unique_ptr<kivtest::ProbeTarget> target_;
};

TEST_F(DefaultStateGLTest, CleanStatePasses) { EXPECT_EQ(ffglhost::CheckDefaultState(host_), ""); }

TEST_F(DefaultStateGLTest, NamesTheFirstDifference) {
  struct Case {
    const char* expected;
    std::function<void()> spoil;
  };
  GLuint texture = 0, buffer = 0, vao = 0;
  glGenTextures(1, &texture);
  glGenBuffers(1, &buffer);
  glGenVertexArrays(1, &vao);
  const Case cases[] = {
      {"GL_BLEND is enabled", [] { glEnable(GL_BLEND); }},
      {"GL_DEPTH_TEST is enabled", [] { glEnable(GL_DEPTH_TEST); }},
      {"GL_CULL_FACE is enabled", [] { glEnable(GL_CULL_FACE); }},
      {"active texture unit is 3, not 0", [] { glActiveTexture(GL_TEXTURE3); }},
      {"GL_TEXTURE_BINDING_2D on unit 5", [&] {
         glActiveTexture(GL_TEXTURE5);
         glBindTexture(GL_TEXTURE_2D, texture);
         glActiveTexture(GL_TEXTURE0);
       }},
      {"GL_ARRAY_BUFFER_BINDING", [&] { glBindBuffer(GL_ARRAY_BUFFER, buffer); }},
      {"GL_VERTEX_ARRAY_BINDING", [&] { glBindVertexArray(vao); }},
      {"GL_POLYGON_MODE", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }},
      {"GL_BLEND_SRC_RGB", [] { glBlendFunc(GL_SRC_ALPHA, GL_ZERO); }},
      {"GL_BLEND_EQUATION_RGB", [] { glBlendEquation(GL_MAX); }},
      {"GL_DRAW_FRAMEBUFFER_BINDING is 0", [] { glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0); }},
      {"viewport is (0, 0, 4, 4)", [] { glViewport(0, 0, 4, 4); }},
      {"GL error pending: GL_INVALID_ENUM", [] { glEnable(0x1234); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    c.spoil();
    EXPECT_NE(ffglhost::CheckDefaultState(host_).find(c.expected), std::string::npos)
        << ffglhost::CheckDefaultState(host_);
    ffglhost::ApplyDefaultState(host_);
    EXPECT_EQ(ffglhost::CheckDefaultState(host_), "");
  }
  glDeleteVertexArrays(1, &vao);
  glDeleteBuffers(1, &buffer);
  glDeleteTextures(1, &texture);
}

TEST_F(DefaultStateGLTest, ProbeDrawsIntoFloatTarget) {
  kivtest::ProbeProgram program(kivtest::kProbeQuadVS,
                                "#version 410 core\nin vec2 uv;\nout vec4 fragColor;\n"
                                "void main() { fragColor = vec4(uv, -2.0, 1e6); }\n");
  ASSERT_TRUE(program.valid()) << program.log();
  kivtest::ProbeTarget probe(4, 2);
  kivtest::DrawQuad(program, probe);
  const kivtest::RGBA corner = probe.at(3, 1);
  EXPECT_FLOAT_EQ(corner[0], 0.875f);
  EXPECT_FLOAT_EQ(corner[1], 0.75f);
  EXPECT_FLOAT_EQ(corner[2], -2.0f);
  EXPECT_FLOAT_EQ(corner[3], 1e6f);
  ffglhost::ApplyDefaultState(host_);
}

}  // namespace
