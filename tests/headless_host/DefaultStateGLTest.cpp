// The strict host's check of the default GL state must notice every kind of
// state a plug-in can leave behind, and name it.
#include <GL/glew.h>

#include <functional>

#include "host/DefaultState.h"
#include "GLProbe.h"
#include "GLTest.h"

namespace {

using kivtest::GLTest;

// Fixture giving each test an 8x8 probe target that the host bindings name as both draw and read
// framebuffer, with an 8x8 viewport, and the default state already applied, so every test starts
// from a state the check reports as clean.
class DefaultStateGLTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    // Made after GLTest::SetUp because creating the framebuffer needs the context that the base
    // class sets up.
    target_ = std::make_unique<kivtest::ProbeTarget>(8, 8);
    host_.drawFramebuffer = host_.readFramebuffer = target_->framebuffer();
    // Only width and height are set; x and y stay as the bindings' own values, so the host
    // viewport the check expects here is the whole 8x8 target.
    host_.viewport[2] = host_.viewport[3] = 8;
    ffglhost::ApplyDefaultState(host_);
  }
  void TearDown() override {
    // Resets to default state with empty bindings while the target and the context still exist,
    // then releases the target, then lets the base class tear down the context.
    ffglhost::ApplyDefaultState({});
    target_.reset();
    GLTest::TearDown();
  }
  ffglhost::HostBindings host_;
  std::unique_ptr<kivtest::ProbeTarget> target_;
};

// An empty report means the check found no difference from the default state.
TEST_F(DefaultStateGLTest, CleanStatePasses) { EXPECT_EQ(ffglhost::CheckDefaultState(host_), ""); }

// Each case spoils one piece of state, checks that the report names it, and then reapplies the
// default state and checks that the report is empty again, so no case sees what an earlier one
// left behind.
TEST_F(DefaultStateGLTest, NamesTheFirstDifference) {
  struct Case {
    const char* expected;
    std::function<void()> spoil;
  };
  // The objects are generated before the table so that the lambdas that capture them by reference
  // bind real names.
  GLuint texture = 0, buffer = 0, vao = 0, sampler = 0, pipeline = 0;
  glGenTextures(1, &texture);
  glGenBuffers(1, &buffer);
  glGenVertexArrays(1, &vao);
  glGenSamplers(1, &sampler);
  glGenProgramPipelines(1, &pipeline);
  // Matching uses find, so each expected text only needs to be a substring; where the report would
  // go on with a generated object name, the expected text stops before it.
  const Case cases[] = {
      {"GL_BLEND is enabled", [] { glEnable(GL_BLEND); }},
      {"GL_DEPTH_TEST is enabled", [] { glEnable(GL_DEPTH_TEST); }},
      {"GL_CULL_FACE is enabled", [] { glEnable(GL_CULL_FACE); }},
      {"active texture unit is 3, not 0", [] { glActiveTexture(GL_TEXTURE3); }},
      {"GL_TEXTURE_BINDING_2D on unit 5", [&] {
         // Switches to unit 5 and back to unit 0, so the active unit matches the default again and
         // this case isolates the binding from the active-unit case above.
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
      // The rest of the entry state's list.
      {"GL_FRONT_FACE is 0x900, not 0x901", [] { glFrontFace(GL_CW); }},
      {"GL_RASTERIZER_DISCARD is enabled, not disabled", [] { glEnable(GL_RASTERIZER_DISCARD); }},
      {"GL_CLIP_DISTANCE3 is enabled", [] { glEnable(GL_CLIP_DISTANCE3); }},
      {"GL_BLEND of draw buffer 2 is enabled", [] { glEnablei(GL_BLEND, 2); }},
      {"GL_COLOR_WRITEMASK of draw buffer 0 is (1, 0, 1, 0), not (1, 1, 1, 1)",
       [] { glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE); }},
      {"GL_DITHER is disabled, not enabled", [] { glDisable(GL_DITHER); }},
      {"GL_SAMPLE_MASK_VALUE at index 0 is 1, not -1", [] { glSampleMaski(0, 1); }},
      {"GL_UNPACK_ROW_LENGTH is 123, not 0", [] { glPixelStorei(GL_UNPACK_ROW_LENGTH, 123); }},
      {"GL_PACK_ALIGNMENT is 1, not 4", [] { glPixelStorei(GL_PACK_ALIGNMENT, 1); }},
      {"GL_SAMPLER_BINDING on unit 4 is", [&] { glBindSampler(4, sampler); }},
      {"GL_PROGRAM_PIPELINE_BINDING is", [&] { glBindProgramPipeline(pipeline); }},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case's expected text.
    SCOPED_TRACE(c.expected);
    c.spoil();
    EXPECT_NE(ffglhost::CheckDefaultState(host_).find(c.expected), std::string::npos)
        << ffglhost::CheckDefaultState(host_);
    // Must undo whatever the case changed; the next line proves this before the next case runs.
    ffglhost::ApplyDefaultState(host_);
    EXPECT_EQ(ffglhost::CheckDefaultState(host_), "");
  }
  glDeleteProgramPipelines(1, &pipeline);
  glDeleteSamplers(1, &sampler);
  glDeleteVertexArrays(1, &vao);
  glDeleteBuffers(1, &buffer);
  glDeleteTextures(1, &texture);
}

// What a call hands back is compared item by item with what it entered with,
// the host's input texture's own parameters included.
TEST_F(DefaultStateGLTest, SnapshotNamesWhatACallDidNotHandBack) {
  GLuint input = 0;
  // glGenTextures only reserves a name; the bind and unbind below create the texture object, so
  // the snapshot can read its parameters.
  glGenTextures(1, &input);
  glBindTexture(GL_TEXTURE_2D, input);
  glBindTexture(GL_TEXTURE_2D, 0);
  const struct {
    const char* expected;
    std::function<void()> change;
  } cases[] = {
      {"GL_CULL_FACE is enabled, not disabled as the host entered with it", [] { glEnable(GL_CULL_FACE); }},
      {"GL_SCISSOR_BOX is (0, 0, 2, 2), not the (0, 0, 8, 8) the host entered with", [] { glScissor(0, 0, 2, 2); }},
      {"GL_TEXTURE_BINDING_2D on unit 6 is", [input] {
         glActiveTexture(GL_TEXTURE6);
         glBindTexture(GL_TEXTURE_2D, input);
         glActiveTexture(GL_TEXTURE0);
       }},
      {"GL_TEXTURE_SWIZZLE_RGBA of input texture", [input] {
         glBindTexture(GL_TEXTURE_2D, input);
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
         glBindTexture(GL_TEXTURE_2D, 0);
       }},
  };
  // The scissor box covers the whole 8x8 target, which is the "(0, 0, 8, 8)" the scissor case
  // expects to see named as the entered value.
  glScissor(0, 0, 8, 8);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // Passing the input texture adds its parameters to the snapshot.
    const ffglhost::StateSnapshot entered = ffglhost::TakeStateSnapshot({input});
    // Two snapshots taken with nothing in between must not differ, so any difference below comes
    // from the change.
    EXPECT_EQ(ffglhost::SnapshotDifference(entered, ffglhost::TakeStateSnapshot({input})), "");
    c.change();
    const std::string difference = ffglhost::SnapshotDifference(entered, ffglhost::TakeStateSnapshot({input}));
    // rfind at position 0 holds only when the difference starts with the expected text, so the
    // changed item must be named first.
    EXPECT_EQ(difference.rfind(c.expected, 0), 0u) << difference;
    ffglhost::ApplyDefaultState(host_);
    // The scissor box and the input's red swizzle (GL_RED is the GL default) are put back by hand,
    // so the next snapshot is taken from the same baseline.
    glScissor(0, 0, 8, 8);
    glBindTexture(GL_TEXTURE_2D, input);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_RED);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glDeleteTextures(1, &input);
}

TEST_F(DefaultStateGLTest, ProbeDrawsIntoFloatTarget) {
  // The fragment values -2 and 1e6 lie outside [0, 1], so the test shows that the float target
  // stores them unclamped.
  kivtest::ProbeProgram program(kivtest::kProbeQuadVS,
                                "#version 410 core\nin vec2 uv;\nout vec4 fragColor;\n"
                                "void main() { fragColor = vec4(uv, -2.0, 1e6); }\n");
  ASSERT_TRUE(program.valid()) << program.log();
  kivtest::ProbeTarget probe(4, 2);
  kivtest::DrawQuad(program, probe);
  // On a 4x2 target, the centre of pixel (3, 1) is at uv ((3 + 0.5) / 4, (1 + 0.5) / 2) = (0.875,
  // 0.75).
  const kivtest::RGBA corner = probe.at(3, 1);
  EXPECT_FLOAT_EQ(corner[0], 0.875f);
  EXPECT_FLOAT_EQ(corner[1], 0.75f);
  EXPECT_FLOAT_EQ(corner[2], -2.0f);
  EXPECT_FLOAT_EQ(corner[3], 1e6f);
  // Puts back whatever DrawQuad changed before TearDown runs.
  ffglhost::ApplyDefaultState(host_);
}

}  // namespace
