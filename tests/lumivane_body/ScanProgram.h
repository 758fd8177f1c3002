// The scan effect's programs as the plug-in compiles them, and probe programs
// that call the IMAG helper library in place of the effect's main, assembled
// and completed the same way. Draws them on tiny pictures.
#pragma once
#include <GL/glew.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GLProbe.h"
#include "GLTest.h"
#include "effects/IMAG_Lumivane.h"

namespace bodytest {

using kivtest::RGBA;

// Everything one draw of an effect program reads.
struct DrawInputs {
  GLuint input = 0;      // unit 0, premultiplied picture
  GLuint maskField = 0;  // unit 1
  std::vector<float> maxUV = {1, 1};
  std::vector<float> fieldTexel = {1.0f / 16, 1.0f / 16};
  float time = 0.0f;
  std::map<std::string, float> parameters;  // overrides of the defaults
  GLuint probeValues = 0;                   // unit 7, probe programs only
};

class ScanProgramGLTest : public kivtest::GLTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The effect's main program: SDK header, its 22 parameter uniforms and the
  // assembled body.
  std::unique_ptr<kivtest::ProbeProgram> MainProgram() const;
  // The IMAG library followed by `probeMain` (a complete `void main()` that
  // may read `uniform sampler2D probeValues`), in place of the effect's main.
  std::unique_ptr<kivtest::ProbeProgram> ProbeProgram(const std::string& probeMain) const;

  // Draws with the parameters at their defaults except the overrides; the
  // framework fields the body does not read are bound empty, as at rest.
  void Draw(const kivtest::ProbeProgram& program, const kivtest::ProbeTarget& target, const DrawInputs& in) const;

  IMAG_Lumivane effect_;

 private:
  std::unique_ptr<kivtest::ProbeTexture> restingPhysics_;
};

}  // namespace bodytest
