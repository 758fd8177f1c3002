/*
 * Builds and runs the probe programs that the shader-library tests draw. CaseBody and GridBody
 * wrap GLSL text in a fragment main. LibraryProbe compiles that with the effect vertex stage and
 * sets default uniforms. Draw renders into a float target and unpacks the texels into RGBA values,
 * and ExpectCases ties these together for a table of cases. KeepUnit0 and BoundTextures manage
 * texture units, so making GL objects leaves the input on unit 0 bound and every unit a test used
 * is unbound afterwards.
 */
#include "LibraryProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SdkFragment.h"

namespace kivtest {

std::string CaseBody(const std::vector<std::string>& cases, const std::string& helpers) {
  std::string body = "\nuniform float probeNaN;\nuniform float probeInf;\n" + helpers + "\nvec4 probeCase( int i )\n{\n";
  for (size_t i = 0; i < cases.size(); ++i)
    body += "    if( i == " + std::to_string(i) + " ) { " + cases[i] + " }\n";
  body += "    return vec4( -999.0 );\n}\n";
  body += "void main()\n{\n    ivec2 c = ivec2( gl_FragCoord.xy );\n    fragColor = probeCase( c.x + c.y * " +
          std::to_string(kProbeRowWidth) + " );\n}\n";
  return body;
}

std::string GridBody(const std::string& expression, const std::string& helpers) {
  return "\n" + helpers + "\nvoid main()\n{\n    vec2 cell = floor( gl_FragCoord.xy );\n    fragColor = " + expression +
         ";\n}\n";
}

LibraryProbe::LibraryProbe(const std::string& body) : program_(kProbeEffectVS, LibraryProbeFragment(body)) {
  // After a failed compile the uniforms are left unset, so the caller sees only valid() returning
  // false and the log.
  if (!valid()) return;
  Set("maxUV", 1.0f, 1.0f);
  Set("resolution", 8.0f, 8.0f);
  Set("fieldTexel", 1.0f / 8.0f, 1.0f / 8.0f);
  Set("probeNaN", std::numeric_limits<float>::quiet_NaN());
  Set("probeInf", std::numeric_limits<float>::infinity());
}

void LibraryProbe::Set(const char* name, float x) { glProgramUniform1f(program_.id(), program_.uniform(name), x); }
void LibraryProbe::Set(const char* name, float x, float y) {
  glProgramUniform2f(program_.id(), program_.uniform(name), x, y);
}
void LibraryProbe::Set(const char* name, float x, float y, float z, float w) {
  glProgramUniform4f(program_.id(), program_.uniform(name), x, y, z, w);
}
void LibraryProbe::SetInt(const char* name, int value) {
  glProgramUniform1i(program_.id(), program_.uniform(name), value);
}

KeepUnit0::KeepUnit0() {
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
}
KeepUnit0::~KeepUnit0() { BindTexture(0, static_cast<GLuint>(texture_)); }

std::vector<RGBA> LibraryProbe::Draw(int width, int height) {
  std::unique_ptr<ProbeTarget> made;
  {
    // The guard's scope closes before DrawQuad, so unit 0 holds the input again when the quad is
    // drawn.
    KeepUnit0 keep;
    made = std::make_unique<ProbeTarget>(width, height);
  }
  const ProbeTarget& target = *made;
  DrawQuad(program_, target);
  const std::vector<float> texels = target.read();
  std::vector<RGBA> result(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < result.size(); ++i)
    for (int c = 0; c < 4; ++c) result[i][c] = texels[i * 4 + c];
  return result;
}

std::vector<RGBA> LibraryProbe::Cases(size_t count) {
  // Rounds up to whole rows of 8: 9 cases draw 2 rows, 16 texels, and are trimmed back to 9. Zero
  // cases still draw one row.
  const int rows = static_cast<int>((count + kProbeRowWidth - 1) / kProbeRowWidth);
  std::vector<RGBA> texels = Draw(kProbeRowWidth, rows > 0 ? rows : 1);
  texels.resize(count);
  return texels;
}

BoundTextures::~BoundTextures() {
  for (GLuint unit : units_) BindTexture(unit, 0);
}

void BoundTextures::Add(GLuint unit, int width, int height, const std::vector<float>& rgba, GLenum filter) {
  {
    // Creating the texture may rebind the active unit, so unit 0 is restored before the new
    // texture goes onto its own unit.
    KeepUnit0 keep;
    textures_.push_back(std::make_unique<ProbeTexture>(width, height, rgba, GL_RGBA32F, filter));
  }
  units_.push_back(unit);
  BindTexture(unit, textures_.back()->id());
}

std::vector<float> Fill(int width, int height, const RGBA& rgba) {
  std::vector<float> texels;
  for (int i = 0; i < width * height; ++i) texels.insert(texels.end(), rgba.begin(), rgba.end());
  return texels;
}

}  // namespace kivtest

namespace kivtest {

void ExpectCases(const std::vector<ExpectedCase>& cases, const std::function<void(LibraryProbe&)>& setup,
                 const std::string& helpers) {
  std::vector<std::string> glsl;
  for (const ExpectedCase& c : cases) glsl.push_back(c.glsl);
  LibraryProbe probe(CaseBody(glsl, helpers));
  ASSERT_TRUE(probe.valid()) << probe.log();
  // setup runs after the constructor's defaults, so it can override maxUV or resolution. A failed
  // compile has already returned through ASSERT_TRUE.
  if (setup) setup(probe);
  const std::vector<RGBA> got = probe.Cases(cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    for (int k = 0; k < 4; ++k) {
      // isfinite makes a NaN or infinite result fail whatever the tolerance.
      EXPECT_TRUE(std::isfinite(got[i][k]) && std::fabs(got[i][k] - cases[i].expected[k]) <= cases[i].tolerance)
          << cases[i].what << ": component " << k << " is " << got[i][k] << ", expected " << cases[i].expected[k];
    }
  }
}

}  // namespace kivtest
