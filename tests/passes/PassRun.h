// Runs one framework pass program on tiny float pictures the way the frame
// pipeline does: the shared quad vertex text plus the pass's fragment text,
// inputs bound to fixed units, uniforms set by name, one full-screen draw.
#pragma once
#include <GL/glew.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "GLProbe.h"
#include "GLTest.h"
#include "ProbeTargetPair.h"

namespace passtest {

using kivtest::RGBA;

// A sampler of the pass and the texture bound to it on `unit`.
struct Input {
  const char* sampler;
  GLuint unit;
  GLuint texture;
};

// A float, vec2 or vec4 uniform (by the number of values).
struct Value {
  const char* name;
  std::vector<float> v;
};

class ProbePass {
 public:
  explicit ProbePass(const char* fragmentText);
  bool valid() const { return program_.valid(); }
  const std::string& log() const { return program_.log(); }
  bool hasUniform(const char* name) const { return program_.uniform(name) >= 0; }

  // Draws into `target`. A name that the program does not use fails the test:
  // a misspelt uniform would otherwise stay silently at zero.
  void Draw(const kivtest::ProbeTarget& target, std::initializer_list<Input> inputs,
            std::initializer_list<Value> values) const;
  // One draw into both targets of a program with two outputs.
  void Draw(const ProbeTargetPair& targets, std::initializer_list<Input> inputs,
            std::initializer_list<Value> values) const {
    Draw(targets.drawTarget(), inputs, values);
  }

 private:
  kivtest::ProbeProgram program_;
};

// Fixture: the shared context, then one pass program compiled in SetUp (GL
// entry points exist only once the context is current).
class PassGLTest : public kivtest::GLTest {
 protected:
  explicit PassGLTest(const char* fragmentText) : text_(fragmentText) {}
  void SetUp() override;
  void TearDown() override;
  const ProbePass& pass() const { return *program_; }

 private:
  const char* text_;
  std::unique_ptr<ProbePass> program_;
};

// Linear filtering and clamp to edge, as the pipeline's targets sample.
void UseLinearFilter(GLuint texture);

// w × h texels, row 0 at the bottom.
std::vector<float> Fill(int width, int height, const RGBA& texel);
std::vector<float> Generate(int width, int height, const std::function<RGBA(int x, int y)>& texel);

// Texel (x, y) of a picture made by Fill or Generate.
RGBA TexelOf(const std::vector<float>& picture, int width, int x, int y);

// Compares all four channels; the message names the channel.
void ExpectNear(const RGBA& actual, const RGBA& expected, float tolerance);

float Luma(float r, float g, float b);
float Smoothstep(float edge0, float edge1, float x);

}  // namespace passtest
