// Small RAII helpers for GL tests that draw a program into a float target and
// read the result back: the way to check shader numbers on a real context.
#pragma once
#include <GL/glew.h>

#include <array>
#include <string>
#include <vector>

namespace kivtest {

using RGBA = std::array<float, 4>;

// One step of an 8-bit channel: the tolerance for pictures read back from
// GL_RGBA8 targets, where rounding may move a value by one step.
inline constexpr float kOneStep8Bit = 1.0f / 255.0f;

// A linked program from vertex and fragment text; compile or link errors are
// kept in log() and make valid() false.
class ProbeProgram {
 public:
  ProbeProgram(const std::string& vertex, const std::string& fragment);
  ~ProbeProgram();
  ProbeProgram(const ProbeProgram&) = delete;
  ProbeProgram& operator=(const ProbeProgram&) = delete;
  bool valid() const { return program_ != 0; }
  const std::string& log() const { return log_; }
  GLuint id() const { return program_; }
  GLint uniform(const char* name) const { return glGetUniformLocation(program_, name); }

 private:
  GLuint program_ = 0;
  std::string log_;
};

// A 2D texture with float texels; w × h RGBA, row 0 at the bottom.
class ProbeTexture {
 public:
  ProbeTexture(int width, int height, const std::vector<float>& rgba, GLenum internalFormat = GL_RGBA32F,
               GLenum filter = GL_NEAREST);
  ~ProbeTexture();
  ProbeTexture(const ProbeTexture&) = delete;
  ProbeTexture& operator=(const ProbeTexture&) = delete;
  GLuint id() const { return texture_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  GLuint texture_ = 0;
  int width_, height_;
};

// A framebuffer with one RGBA32F colour texture.
class ProbeTarget {
 public:
  ProbeTarget(int width, int height, GLenum internalFormat = GL_RGBA32F);
  ~ProbeTarget();
  ProbeTarget(const ProbeTarget&) = delete;
  ProbeTarget& operator=(const ProbeTarget&) = delete;
  GLuint framebuffer() const { return framebuffer_; }
  GLuint texture() const { return texture_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // All texels, row 0 at the bottom, RGBA floats.
  std::vector<float> read() const;
  RGBA at(int x, int y) const;

 private:
  GLuint framebuffer_ = 0;
  GLuint texture_ = 0;
  int width_, height_;
};

// Draws a full-screen quad with `program` into `target`: attribute 0 is the
// position (x, y, 0, 1) over -1..1, attribute 1 the texture coordinate 0..1.
// Textures are bound to units by the caller (see BindTexture). Restores the
// default bindings afterwards.
void DrawQuad(const ProbeProgram& program, const ProbeTarget& target);
void BindTexture(GLuint unit, GLuint texture);
void UnbindTextures(GLuint units);

// The vertex text of the framework's pass programs: `uv` runs 0..1 over the target.
extern const char* const kProbeQuadVS;
// The SDK's effect vertex text: `i_uv` = uv × maxUV.
extern const char* const kProbeEffectVS;

}  // namespace kivtest
