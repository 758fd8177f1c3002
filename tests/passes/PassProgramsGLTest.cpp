// Every framework pass text compiles with the shared quad vertex text and
// uses exactly the uniform names the pipeline sets; the copy pass copies.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GLTest.h"
#include "PassRun.h"
#include "ffgl/FFGLShader.h"
#include "framework/PassDraw.h"
#include "framework/passes/PassTexts.h"

namespace {

using kivtest::GLTest;
using passtest::Input;
using passtest::PassProgram;

struct PassText {
  const char* name;
  const char* text;
  std::vector<const char*> uniforms;
};

const PassText kPassTexts[] = {
    {"copy", kCopyFS, {"src"}},
    {"stab", kStabFS, {"inputTexture", "prevTex", "amin", "warm"}},
    {"mask", kMaskFS, {"inputTexture", "maxUV", "fieldTexel", "maskMode", "lumaKey"}},
    {"blur", kBlurFS, {"src", "dir", "passIndex"}},
    {"field_stab", kFieldStabFS, {"curTex", "prevTex", "amin", "warm"}},
    {"motion", kMotionFS, {"lumaTex", "prevTex", "fieldTexel", "sens", "decay", "warm"}},
    {"reveal", kRevealFS, {"curTex", "prevTex", "histTex", "texel", "thr", "decay", "warm"}},
    {"phys_diff", kPhysDiffFS, {"fieldTex", "physVTex"}},
    {"phys", kPhysFS, {"fieldTex", "physTex", "physVTex", "diffTex", "fieldTexel", "dt", "warm", "inertia"}},
    {"inertia", kInertiaFS, {"physTex", "aspYX"}},
};

using PassProgramsGLTest = GLTest;

TEST_F(PassProgramsGLTest, EveryPassLinksAndUsesItsUniformNames) {
  for (const PassText& pass : kPassTexts) {
    SCOPED_TRACE(pass.name);
    EXPECT_EQ(std::strncmp(pass.text, "#version 410 core", 17), 0);
    PassProgram program(pass.text);
    ASSERT_TRUE(program.valid()) << program.log();
    for (const char* uniform : pass.uniforms) EXPECT_TRUE(program.hasUniform(uniform)) << uniform;
  }
}

TEST_F(PassProgramsGLTest, CopyPassesEveryTexelThrough) {
  const std::vector<float> picture = passtest::Generate(
      4, 3, [](int x, int y) { return passtest::RGBA{0.1f * x, 0.2f * y, 0.5f, 0.25f * (x + y) / 5.0f}; });
  kivtest::ProbeTexture source(4, 3, picture);
  kivtest::ProbeTarget target(4, 3);
  PassProgram copy(kCopyFS);
  ASSERT_TRUE(copy.valid()) << copy.log();
  copy.Draw(target, {Input{"src", 0, source.id()}}, {});
  EXPECT_EQ(target.read(), picture);
}

// An input past the capacity is a fault of the pass, never silently dropped:
// debug builds stop at an assertion; release builds report the inputs
// incomplete (so the pass draws nothing) and still undo every binding.
TEST_F(PassProgramsGLTest, InputsPastTheCapacityMakeThePassIncomplete) {
#ifndef NDEBUG
  GTEST_SKIP() << "debug builds assert instead";
#else
  ffglex::FFGLShader copy;
  ASSERT_TRUE(copy.CompileProgram(kQuadVS, kCopyFS));
  kivtest::ProbeTexture source(2, 2, passtest::Fill(2, 2, {1, 0, 0, 1}));
  {
    ffglex::ScopedShaderBinding bound(copy.GetGLID());
    kivfx::ScopedPassInputs inputs(copy);
    for (GLuint unit = 0; unit < kivfx::kMaxPassInputs; ++unit) inputs.Bind("src", unit, source.id());
    EXPECT_TRUE(inputs.Complete());
    inputs.Bind("src", 0, source.id());
    EXPECT_FALSE(inputs.Complete());
  }
  for (GLuint unit = 0; unit < kivfx::kMaxPassInputs; ++unit) {
    GLint texture = -1;
    glActiveTexture(GL_TEXTURE0 + unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    EXPECT_EQ(texture, 0) << "unit " << unit;
  }
  glActiveTexture(GL_TEXTURE0);
  copy.ReleaseProgram();
#endif
}

}  // namespace
