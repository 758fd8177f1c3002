/*
 * Test fixture that compiles the scan effect's GL programs and draws them on small targets. SetUp
 * makes a 4 x 4 float texture of zeros that every Draw binds as the physics field, so SetUp must
 * run before any Draw. MainProgram compiles the effect's own vertex shader and completed fragment
 * shader. ProbeProgram takes the same body, renames its entry point, appends the probe's main, and
 * assembles it with the effect's own flags. Draw sets every parameter uniform, the framework
 * uniforms and four texture units, draws one quad and then unbinds the units.
 */
#include "ScanProgram.h"

#include "effects/LumivaneBody.h"
#include "framework/gl/ProgramAssembly.h"

namespace bodytest {

namespace {

// Draw binds each sampler to its unit by number, and the final unbind passes kProbeValuesUnit + 1,
// so kProbeValuesUnit must stay the highest unit.
constexpr GLuint kInputUnit = 0, kMaskFieldUnit = 1, kPhysFieldUnit = 5, kProbeValuesUnit = 7;

// A compile or link failure is only a non-fatal expectation that prints the log. The program is
// still returned, so the test goes on and reports its own failures too.
std::unique_ptr<kivtest::ProbeProgram> Compiled(const std::string& vertex, const std::string& fragment) {
  auto program = std::make_unique<kivtest::ProbeProgram>(vertex, fragment);
  EXPECT_TRUE(program->valid()) << program->log();
  return program;
}

}  // namespace

void ScanProgramGLTest::SetUp() {
  GLTest::SetUp();
  // 4 * 4 * 4 floats give one zero RGBA texel per cell of the 4 x 4 texture. This is the resting
  // physics field, bound at unit 5 on every draw.
  restingPhysics_ = std::make_unique<kivtest::ProbeTexture>(4, 4, std::vector<float>(4 * 4 * 4, 0.0f));
}

void ScanProgramGLTest::TearDown() {
  // The texture is released before the base TearDown, while the fixture's GL setup is still in
  // place.
  restingPhysics_.reset();
  GLTest::TearDown();
}

std::unique_ptr<kivtest::ProbeProgram> ScanProgramGLTest::MainProgram() const {
  return Compiled(effect_.GetVertexShaderCode(), effect_.CreateFragmentShader(effect_.GetFragmentShaderCode()));
}

std::unique_ptr<kivtest::ProbeProgram> ScanProgramGLTest::ProbeProgram(const std::string& probeMain) const {
  const std::string body(kLumivaneBody, kLumivaneBodySize);
  // Only the first "void main()" is renamed. The body text test requires there to be exactly one,
  // so the appended probe main becomes the only entry point, and the library functions above it
  // stay callable.
  std::string probeBody = kivfx::ReplaceFirst(body, "void main()", "void scanMainUnused()");
  probeBody += "\nuniform sampler2D probeValues;\n" + probeMain;
  // The flags are copied from the effect's config, so the probe body goes through the same
  // assembly as the main program.
  const kivfx::FXConfig& config = effect_.Config();
  kivfx::AssemblyFlags flags;
  flags.genericInertia = config.genericInertia;
  flags.make3D = config.make3D;
  flags.motionReveal = config.motionReveal;
  flags.brand = config.brandEnabled;
  return Compiled(effect_.GetVertexShaderCode(),
                  effect_.CreateFragmentShader(kivfx::AssembleMainProgram(probeBody, flags)));
}

void ScanProgramGLTest::Draw(const kivtest::ProbeProgram& program, const kivtest::ProbeTarget& target,
                             const DrawInputs& in) const {
  const GLuint id = program.id();
  for (const auto& param : effect_.GetParams()) {
    auto override = in.parameters.find(param->GetName());
    // A parameter uses the override with its exact name if there is one, and otherwise its current
    // default value.
    const float value = override != in.parameters.end() ? override->second : param->GetValue();
    glProgramUniform1f(id, program.uniform(param->GetName().c_str()), value);
  }
  // Each override must name a real parameter. A misspelled name would otherwise be dropped without
  // notice, and the draw would silently use the default.
  for (const auto& override : in.parameters)
    EXPECT_TRUE(effect_.ParamValue(override.first).has_value()) << "no parameter " << override.first;
  glProgramUniform2f(id, program.uniform("resolution"), float(target.width()), float(target.height()));
  glProgramUniform1f(id, program.uniform("time"), in.time);
  glProgramUniform2f(id, program.uniform("maxUV"), in.maxUV[0], in.maxUV[1]);
  glProgramUniform2f(id, program.uniform("fieldTexel"), in.fieldTexel[0], in.fieldTexel[1]);
  glProgramUniform1f(id, program.uniform("fxInertiaPre"), 0.0f);
  glProgramUniform1i(id, program.uniform("inputTexture"), kInputUnit);
  glProgramUniform1i(id, program.uniform("maskField"), kMaskFieldUnit);
  glProgramUniform1i(id, program.uniform("physField"), kPhysFieldUnit);
  glProgramUniform1i(id, program.uniform("probeValues"), kProbeValuesUnit);
  kivtest::BindTexture(kInputUnit, in.input);
  kivtest::BindTexture(kMaskFieldUnit, in.maskField);
  kivtest::BindTexture(kPhysFieldUnit, restingPhysics_->id());
  kivtest::BindTexture(kProbeValuesUnit, in.probeValues);
  kivtest::DrawQuad(program, target);
  kivtest::UnbindTextures(kProbeValuesUnit + 1);
}

}  // namespace bodytest
