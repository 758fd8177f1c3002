/*
 * Creates the GL objects a shader check needs and draws with them. ProbeProgram compiles and links
 * two texts, ProbeTexture uploads float texels, and ProbeTarget wraps a float colour texture in a
 * framebuffer. DrawQuad covers the whole target with a program. A test binds its inputs with
 * BindTexture, calls DrawQuad, then reads back with read() or at(). Each helper unbinds what it
 * bound, and every one needs a current context.
 */
#include "GLProbe.h"

namespace kivtest {

// Passes the UV through unchanged, so uv spans 0..1 over the target.
const char* const kProbeQuadVS = R"(#version 410 core
layout(location = 0) in vec4 vPosition;
layout(location = 1) in vec2 vUV;
out vec2 uv;
void main() { gl_Position = vPosition; uv = vUV; }
)";

// If maxUV is never set, GL leaves it at 0, and i_uv is then 0 at every fragment.
const char* const kProbeEffectVS = R"(#version 410 core
uniform vec2 maxUV;
layout(location = 0) in vec4 vPosition;
layout(location = 1) in vec2 vUV;
out vec2 i_uv;
void main() { gl_Position = vPosition; i_uv = vUV * maxUV; }
)";

namespace {

// Returns the shader name, or 0 on failure. On failure the info log is appended and the shader is
// deleted so it does not leak.
GLuint CompileStage(GLenum stage, const std::string& text, std::string& log) {
  GLuint shader = glCreateShader(stage);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buffer[8192] = {};
    // Passing one less than the buffer size keeps the zero filled in at the end, even when the log
    // is long.
    glGetShaderInfoLog(shader, sizeof buffer - 1, nullptr, buffer);
    log += buffer;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

// Both stages are compiled even if the first one fails, so log_ gathers the errors of both.
ProbeProgram::ProbeProgram(const std::string& vertex, const std::string& fragment) {
  GLuint vs = CompileStage(GL_VERTEX_SHADER, vertex, log_);
  GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragment, log_);
  if (vs && fs) {
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // These locations match the layout qualifiers of both vertex texts and DrawQuad's attribute
    // numbers. Binding them must happen before linking to take effect.
    glBindAttribLocation(program, 0, "vPosition");
    glBindAttribLocation(program, 1, "vUV");
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) {
      // program_ is set only after a successful link; otherwise it stays 0 and valid() is false.
      program_ = program;
    } else {
      char buffer[4096] = {};
      glGetProgramInfoLog(program, sizeof buffer - 1, nullptr, buffer);
      log_ += buffer;
      glDeleteProgram(program);
    }
  }
  // The shaders are released once linking is done; attached shaders last until the program is
  // deleted.
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
}

ProbeProgram::~ProbeProgram() {
  if (program_) glDeleteProgram(program_);
}

ProbeTexture::ProbeTexture(int width, int height, const std::vector<float>& rgba, GLenum internalFormat,
                           GLenum filter)
    : width_(width), height_(height) {
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // A non-empty rgba must hold width × height × 4 floats. An empty one allocates storage without
  // filling it.
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_RGBA, GL_FLOAT,
               rgba.empty() ? nullptr : rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  // Clamping keeps linear taps at the edges from wrapping to the opposite side.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
}

ProbeTexture::~ProbeTexture() { glDeleteTextures(1, &texture_); }

ProbeTarget::ProbeTarget(int width, int height, GLenum internalFormat) : width_(width), height_(height) {
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
  // Nearest filtering, so each read returns exactly one stored texel.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

ProbeTarget::~ProbeTarget() {
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteTextures(1, &texture_);
}

std::vector<float> ProbeTarget::read() const {
  // Computes the size in size_t so that width × height × 4 cannot overflow int.
  std::vector<float> pixels(static_cast<size_t>(width_) * height_ * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_FLOAT, pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return pixels;
}

RGBA ProbeTarget::at(int x, int y) const {
  RGBA texel{};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  // x and y count from the bottom-left texel.
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, texel.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return texel;
}

// Switches back to unit 0 afterwards, so later plain glBindTexture calls affect unit 0.
void BindTexture(GLuint unit, GLuint texture) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  glActiveTexture(GL_TEXTURE0);
}

void UnbindTextures(GLuint units) {
  for (GLuint unit = 0; unit < units; ++unit) BindTexture(unit, 0);
}

void DrawQuad(const ProbeProgram& program, const ProbeTarget& target) {
  // Two triangles, (−1,−1),(1,−1),(1,1) and (−1,−1),(1,1),(−1,1), cover the clip square. Each
  // vertex is six floats.
  static const float kVertices[] = {
      // x, y, z, w, u, v
      -1, -1, 0, 1, 0, 0, 1, -1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1,
      -1, -1, 0, 1, 0, 0, 1, 1,  0, 1, 1, 1, -1, 1, 0, 1, 0, 1,
  };
  GLuint vao = 0, vbo = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof kVertices, kVertices, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  // The UV starts four floats into each vertex.
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
  // A viewport of exactly the target's size gives one fragment per texel.
  glViewport(0, 0, target.width(), target.height());
  glUseProgram(program.id());
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
  // The vertex objects are created and deleted on every draw, so no GL object outlives the call.
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
}

}  // namespace kivtest
