// The framework's GL objects carry names a GPU debugger shows. Labels are set
// when the objects are made; a frame adds none.
#include <gtest/gtest.h>

#include <string>

#include "EffectHost.h"
#include "ffgl/DebugLabels.h"

namespace {

using pipelinetest::EffectHost;
using pipelinetest::TestEffect;

// Reads into a 64-byte buffer, so a label longer than 63 characters comes back cut short. The
// string is built from the returned length, which leaves out the terminator; an object with no
// label gives length 0 and so an empty string.
std::string LabelOf(GLenum identifier, GLuint name) {
  char label[64] = {};
  GLsizei length = 0;
  glGetObjectLabel(identifier, name, sizeof label, &length, label);
  return std::string(label, static_cast<size_t>(length));
}

class LabelEffect : public TestEffect {
 public:
  // Runs just before the main draw, so the program current at that moment is the main pass's
  // program; its label is kept for the test to compare with "main".
  void BeforeMainDraw() override {
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    mainLabel = LabelOf(GL_PROGRAM, static_cast<GLuint>(program));
  }
  std::string mainLabel;
};

class DebugLabelsGLTest : public kivtest::GLTest {
 protected:
  void SetUp() override {
    kivtest::GLTest::SetUp();
    // Mesa offers GL 4.5 and GL_KHR_debug: here the labels must be there.
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // GL 4.3 brought GL_KHR_debug into core, so versions are folded into one number: 4.5 gives 45
    // and runs, 4.1 gives 41 and skips. This folding holds only while the minor version stays
    // below 10.
    if (major * 10 + minor < 43) GTEST_SKIP() << "no GL_KHR_debug in this context";
    // Once the context passes the version check, the library's own detection must agree, or the
    // test stops here.
    ASSERT_TRUE(ffglex::DebugLabelsAvailable());
  }
};

TEST_F(DebugLabelsGLTest, TargetsAndProgramsAreNamed) {
  std::unique_ptr<FXBase> effect(static_cast<FXBase*>(FXBase::Create<LabelEffect>()));
  EffectHost host(std::move(effect), 32, 18);
  auto input = pipelinetest::UniformInput(16, 9, {0.5f, 0.5f, 0.5f, 1.0f});
  host.Set("Render_Scale", pipelinetest::kRenderScaleHalf);  // the pooled scale target too
  // The pipeline's objects are only looked up once a frame has succeeded.
  ASSERT_TRUE(host.Frame(*input));
  const kivfx::PipelineState& pipeline = host.pipeline();
  const kivfx::FieldTargets& fields = pipeline.fields.Targets();
  const struct {
    GLenum identifier;
    GLuint name;
    const char* label;
  } objects[] = {
      {GL_TEXTURE, fields.maskField.Newest().GetTexture(), "mask field"},
      {GL_FRAMEBUFFER, fields.maskField.Next().GetGLID(), "mask field"},
      {GL_TEXTURE, fields.first.GetTexture(), "field mask and blur"},
      {GL_TEXTURE, fields.physics.physics[1].GetTexture(), "physics field"},
      {GL_TEXTURE, fields.physDiff.GetTexture(), "physics differences"},
      {GL_FRAMEBUFFER, fields.physics.outputs[0].GetGLID(), "physics and spring"},
      {GL_TEXTURE, pipeline.scaled.Slot().Target() ? pipeline.scaled.Slot().Target()->GetTexture() : 0,
       "pooled target"},
  };
  for (const auto& o : objects) {
    // Each object's label is traced, so a failure names the object it concerns.
    SCOPED_TRACE(o.label);
    // Stops on name 0 before asking GL for the label of an object that does not exist.
    ASSERT_NE(o.name, 0u);
    EXPECT_EQ(LabelOf(o.identifier, o.name), o.label);
  }
  EXPECT_EQ(host.as<LabelEffect>().mainLabel, "main");
}

TEST_F(DebugLabelsGLTest, DebrisTargetsAndProgramsAreNamed) {
  std::unique_ptr<FXBase> effect(static_cast<FXBase*>(FXBase::Create<TestEffect>()));
  EffectHost host(std::move(effect), 32, 18);
  auto input = pipelinetest::UniformInput(16, 9, {0.5f, 0.5f, 0.5f, 1.0f});
  host.Set("Material", 1.0f);  // "Auto"
  host.Set("Debris", 1.0f);
  ASSERT_TRUE(host.Frame(*input));
  const kivfx::Debris& debris = host.pipeline().debris;
  // The debris objects below are read only once its programs are ready.
  ASSERT_TRUE(debris.ProgramsReady());
  const struct {
    GLenum identifier;
    GLuint name;
    const char* label;
  } objects[] = {
      {GL_TEXTURE, debris.Current().stages[0].GetTexture(), "debris position and velocity"},
      {GL_TEXTURE, debris.Next().atlas.GetTexture(), "debris atlas"},
      {GL_TEXTURE, debris.Tiles().GetTexture(), "debris tiles"},
      {GL_FRAMEBUFFER, debris.Tiles().GetGLID(), "debris tiles"},
      {GL_VERTEX_ARRAY, debris.TileGeometry(), "debris tile geometry"},
  };
  for (const auto& o : objects) {
    SCOPED_TRACE(o.label);
    ASSERT_NE(o.name, 0u);
    EXPECT_EQ(LabelOf(o.identifier, o.name), o.label);
  }
}

}  // namespace
