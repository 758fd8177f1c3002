// Draws small probe programs built on the shader library into a float target
// and reads the numbers back: one case per pixel, or one expression over a
// grid of pixels.
#pragma once
#include <GL/glew.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GLProbe.h"

namespace kivtest {

// A probe body whose pixel i (x + y * kProbeRowWidth) records case i. Each
// case is GLSL statements ending in a return of a vec4. `probeNaN` and
// `probeInf` are uniforms holding NaN and +infinity.
std::string CaseBody(const std::vector<std::string>& cases, const std::string& helpers = "");
// A probe body that records `expression` (a vec4) at every pixel; `cell` is
// the pixel's integer position as a vec2.
std::string GridBody(const std::string& expression, const std::string& helpers = "");

constexpr int kProbeRowWidth = 8;

class LibraryProbe {
 public:
  // Compiles the library probe for `body`, with the effect vertex stage.
  // Sets maxUV (1, 1), resolution (8, 8) and fieldTexel (1/8, 1/8).
  explicit LibraryProbe(const std::string& body);
  bool valid() const { return program_.valid(); }
  const std::string& log() const { return program_.log(); }

  void Set(const char* name, float x);
  void Set(const char* name, float x, float y);
  void Set(const char* name, float x, float y, float z, float w);
  void SetInt(const char* name, int value);

  // Draws into a width × height float target and returns its texels, row 0
  // first; Cases() returns the first `count` texels of an 8-wide target.
  std::vector<RGBA> Draw(int width, int height);
  std::vector<RGBA> Cases(size_t count);

 private:
  ProbeProgram program_;
};

// Keeps the texture bound on unit 0 (the input) while GL objects are made:
// creating a texture or a target binds and unbinds on the active unit.
class KeepUnit0 {
 public:
  KeepUnit0();
  ~KeepUnit0();
  KeepUnit0(const KeepUnit0&) = delete;
  KeepUnit0& operator=(const KeepUnit0&) = delete;

 private:
  GLint texture_ = 0;
};

// Textures bound for the duration of one probe; unbinds every unit it used.
class BoundTextures {
 public:
  BoundTextures() = default;
  ~BoundTextures();
  BoundTextures(const BoundTextures&) = delete;
  BoundTextures& operator=(const BoundTextures&) = delete;
  // A w × h RGBA32F texture on `unit`; texels row by row from the bottom.
  void Add(GLuint unit, int width, int height, const std::vector<float>& rgba, GLenum filter = GL_NEAREST);

 private:
  std::vector<std::unique_ptr<ProbeTexture>> textures_;
  std::vector<GLuint> units_;
};

// One case of a table: GLSL statements returning a vec4, and the value they
// must give, per component within `tolerance`.
struct ExpectedCase {
  std::string what;
  std::string glsl;
  RGBA expected;
  float tolerance = 1e-5f;
};
// Draws all cases with one probe program (after `setup` has set its uniforms)
// and checks each.
void ExpectCases(const std::vector<ExpectedCase>& cases, const std::function<void(LibraryProbe&)>& setup = {},
                 const std::string& helpers = "");

// A texture whose every texel is `rgba`.
std::vector<float> Fill(int width, int height, const RGBA& rgba);

}  // namespace kivtest
