// Every framework pass text compiles with the shared quad vertex text and
// matches its program description; the copy pass copies.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "GLTest.h"
#include "PassRun.h"
#include "ffgl/FFGLShader.h"
#include "framework/gl/PassDraw.h"
#include "framework/passes/PassTexts.h"
#include "framework/passes/debris/DebrisPrograms.h"
#include "framework/passes/field/FieldPrograms.h"
#include "framework/passes/memory/MemoryPrograms.h"
#include "framework/passes/output/OutputPrograms.h"
#include "framework/passes/stab/StabPrograms.h"

namespace {

using kivtest::GLTest;
using passtest::Input;
using passtest::ProbePass;

// The active uniforms of a linked program, by name (array uniforms as "name[0]").
std::set<std::string> ActiveUniforms(GLuint program) {
  GLint count = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  std::set<std::string> names;
  for (GLint i = 0; i < count; ++i) {
    char name[256];
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
    names.emplace(name, static_cast<size_t>(length));
  }
  return names;
}

// A description matches its text both ways: the program keeps every uniform
// and sampler the description requires, and has none it does not describe
// (that one no pass could ever set); each sampler reads its unit.
template <class Description>
void ExpectDescriptionMatchesText() {
  SCOPED_TRACE(Description::kStem);
  EXPECT_EQ(std::strncmp(Description::kFragment, "#version 410 core", 17), 0);
  kivfx::PassProgram<Description> program;
  ASSERT_TRUE(program.Compile());
  EXPECT_TRUE(program.Missing().empty()) << "first missing: " << program.Missing().front();
  std::set<std::string> described;
  for (const kivfx::SamplerUnit& sampler : Description::kSamplers) {
    described.insert(sampler.sampler);
    GLint unit = -1;
    glGetUniformiv(program.GetGLID(), glGetUniformLocation(program.GetGLID(), sampler.sampler), &unit);
    EXPECT_EQ(unit, static_cast<GLint>(sampler.unit)) << sampler.sampler;
  }
  for (const kivfx::UniformSpec& uniform : Description::kUniforms) described.insert(uniform.name);
  for (const std::string& active : ActiveUniforms(program.GetGLID()))
    EXPECT_TRUE(described.count(active)) << active << " is in the text but not in the description";
  program.Release();
}

template <class... Descriptions>
void ExpectDescriptionsMatchTexts() {
  (ExpectDescriptionMatchesText<Descriptions>(), ...);
}

using PassProgramsGLTest = GLTest;

TEST_F(PassProgramsGLTest, EveryPassDescriptionMatchesItsText) {
  ExpectDescriptionsMatchTexts<kivfx::CopyProgram, kivfx::StabProgram, kivfx::MaskProgram, kivfx::BlurProgram,
                               kivfx::FieldStabProgram, kivfx::MotionProgram, kivfx::RevealProgram,
                               kivfx::PhysDiffProgram, kivfx::PhysProgram, kivfx::InertiaProgram,
                               kivfx::EchoCopyProgram, kivfx::DebrisSimProgram, kivfx::DebrisAtlasProgram,
                               kivfx::DebrisCullProgram, kivfx::DebrisDrawProgram, kivfx::DebrisPlainProgram>();
}

// The check itself: a description that names a uniform the text lacks is
// reported, and so is a text uniform the description leaves out.
struct MisdescribedBlur : kivfx::QuadPass {
  static constexpr const char* kStem = "misdescribed blur";
  static constexpr const char* kFragment = kBlurFS;
  enum Sampler { kSrc, kSamplerCount };
  static constexpr std::array<kivfx::SamplerUnit, kSamplerCount> kSamplers{{{"src", 0}}};
  enum Uniform { kDir, kRadius, kUniformCount };  // "passIndex" left out, "radius" made up
  static constexpr std::array<kivfx::UniformSpec, kUniformCount> kUniforms{{{"dir"}, {"radius"}}};
};

TEST_F(PassProgramsGLTest, AMisdescribedProgramIsReported) {
  kivfx::PassProgram<MisdescribedBlur> program;
  ASSERT_TRUE(program.Compile());
  EXPECT_EQ(program.Missing(), std::vector<std::string>{"radius"});
  EXPECT_EQ(program.Location(MisdescribedBlur::kRadius), -1);
  EXPECT_GE(program.Location(MisdescribedBlur::kDir), 0);
  EXPECT_TRUE(ActiveUniforms(program.GetGLID()).count("passIndex"));
  program.Release();
}

TEST_F(PassProgramsGLTest, CopyPassesEveryTexelThrough) {
  const std::vector<float> picture = passtest::Generate(
      4, 3, [](int x, int y) { return passtest::RGBA{0.1f * x, 0.2f * y, 0.5f, 0.25f * (x + y) / 5.0f}; });
  kivtest::ProbeTexture source(4, 3, picture);
  kivtest::ProbeTarget target(4, 3);
  ProbePass copy(kCopyFS);
  ASSERT_TRUE(copy.valid()) << copy.log();
  copy.Draw(target, {Input{"src", 0, source.id()}}, {});
  EXPECT_EQ(target.read(), picture);
}

}  // namespace
