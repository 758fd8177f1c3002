/*
 * Runs one pass program: Draw binds each input texture to its unit and points the sampler at it,
 * sets float uniforms by name, draws one quad into the target and then unbinds the units it used.
 * PassGLTest builds its ProbePass after the base SetUp and drops it before the base TearDown. Fill
 * and Generate lay pictures out row by row at four floats a texel, and TexelOf reads them with the
 * same layout. Luma and Smoothstep compute expected values on the CPU.
 */
#include "PassRun.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/passes/PassTexts.h"

namespace passtest {

ProbePass::ProbePass(const char* fragmentText) : program_(kQuadVS, fragmentText) {}

void ProbePass::Draw(const kivtest::ProbeTarget& target, std::initializer_list<Input> inputs,
                     std::initializer_list<Value> values) const {
  const GLuint id = program_.id();
  // One past the highest unit used, so UnbindTextures clears every unit up to it even when there
  // are gaps: units 0 and 3 give 4.
  GLuint units = 0;
  for (const Input& input : inputs) {
    const GLint location = program_.uniform(input.sampler);
    // The failure is recorded but the call still goes ahead with location -1, which GL ignores, so
    // the rest of the draw still runs.
    if (location < 0) ADD_FAILURE() << "the pass has no sampler " << input.sampler;
    glProgramUniform1i(id, location, static_cast<GLint>(input.unit));
    kivtest::BindTexture(input.unit, input.texture);
    units = std::max(units, input.unit + 1);
  }
  for (const Value& value : values) {
    const GLint location = program_.uniform(value.name);
    if (location < 0) ADD_FAILURE() << "the pass has no uniform " << value.name;
    const std::vector<float>& v = value.v;
    // The number of values picks the call: 1 float, 2 for a vec2, 4 for a vec4; three values are
    // rejected.
    if (v.size() == 1) glProgramUniform1f(id, location, v[0]);
    else if (v.size() == 2) glProgramUniform2f(id, location, v[0], v[1]);
    else if (v.size() == 4) glProgramUniform4f(id, location, v[0], v[1], v[2], v[3]);
    else ADD_FAILURE() << "uniform " << value.name << " needs 1, 2 or 4 values";
  }
  // Only the units counted above are unbound, so a later draw does not see stale textures on them.
  kivtest::DrawQuad(program_, target);
  kivtest::UnbindTextures(units);
}

void PassGLTest::SetUp() {
  GLTest::SetUp();
  program_ = std::make_unique<ProbePass>(text_);
  // An invalid program stops the test here, before its body can draw with it.
  ASSERT_TRUE(program_->valid()) << program_->log();
}

void PassGLTest::TearDown() {
  // Deletes the program before the base tear-down runs, the reverse of SetUp's order.
  program_.reset();
  GLTest::TearDown();
}

void UseLinearFilter(GLuint texture) {
  // Works through the binding of the currently active unit and leaves it at 0 afterwards.
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
}

std::vector<float> Fill(int width, int height, const RGBA& texel) {
  return Generate(width, height, [&](int, int) { return texel; });
}

std::vector<float> Generate(int width, int height, const std::function<RGBA(int x, int y)>& texel) {
  std::vector<float> picture;
  picture.reserve(static_cast<size_t>(width) * height * 4);
  // Rows are outer, so row 0 comes first and texel (x, y) starts at float (y × width + x) × 4; in
  // a 5-wide picture, texel (1, 2) starts at float 44.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const RGBA t = texel(x, y);
      picture.insert(picture.end(), t.begin(), t.end());
    }
  return picture;
}

RGBA TexelOf(const std::vector<float>& picture, int width, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * width + x) * 4;
  return {picture[at], picture[at + 1], picture[at + 2], picture[at + 3]};
}

void ExpectNear(const RGBA& actual, const RGBA& expected, float tolerance) {
  static const char* const kChannels[] = {"r", "g", "b", "a"};
  for (int c = 0; c < 4; ++c)
    EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << kChannels[c];
}

// The weights sum to 1, so a grey of g has a luma of g.
float Luma(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }

float Smoothstep(float edge0, float edge1, float x) {
  // Example: Smoothstep(2.5, 5, 3) gives t = 0.2 and a result of 0.04 × 2.6 = 0.104.
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace passtest
