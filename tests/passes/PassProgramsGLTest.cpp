// Every framework pass text compiles with the shared quad vertex text and
// uses exactly the uniform names the pipeline sets; the copy pass copies.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GLTest.h"
#include "PassRun.h"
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
    {"motion", kMotionFS, {"inputTexture", "prevTex", "maxUV", "fieldTexel", "sens", "decay", "warm"}},
    {"reveal", kRevealFS, {"curTex", "prevTex", "histTex", "texel", "thr", "decay", "warm"}},
    {"phys", kPhysFS, {"fieldTex", "physTex", "physVTex", "fieldTexel", "dt", "warm", "inertia"}},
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

}  // namespace
