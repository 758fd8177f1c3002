// The common shape of every framework pass, written once: bind the output
// (remembering the host's framebuffers), set the viewport, bind the program,
// bind each input texture to its unit and point its sampler there, set the
// other uniforms, draw the full-screen quad, then undo it all in reverse.
// No pass enables blending or depth testing, so every draw overwrites.
//
//   DrawPass(programs.blur, quad, PassOutput::Into(fields.second),
//            {{"src", 0, fields.first.GetTexture()}},
//            {{"dir", 1.0f / 480.0f, 0.0f}, {"passIndex", 0.0f}});
#pragma once
#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>

#include "ffgl/FFGLFBO.h"
#include "ffgl/FFGLScreenQuad.h"
#include "ffgl/FFGLShader.h"
#include "ffgl/ScopedBindings.h"
#include "framework/FrameBindings.h"
#include "framework/FrameMath.h"
#include "framework/PassProgram.h"
#include "framework/TextureUnits.h"
#include "framework/TwoTargetFramebuffer.h"

namespace kivfx {


// The viewport current in GL (a state query: once per frame at most).
Viewport CurrentViewport();
void SetViewport(const Viewport& viewport);

// A texture a pass reads: bound to `unit`, its sampler uniform set to the unit.
struct PassInput {
  const char* sampler;
  GLuint unit;
  GLuint texture;
};

// A float or vec2 uniform of a pass.
struct PassValue {
  PassValue(const char* uniform, float value) : name(uniform), components(1), x(value) {}
  PassValue(const char* uniform, float valueX, float valueY) : name(uniform), components(2), x(valueX), y(valueY) {}
  PassValue(const char* uniform, Float2 value) : PassValue(uniform, value.x, value.y) {}
  void SetOn(ffglex::FFGLShader& program) const;

  const char* name;
  int components;
  float x;
  float y = 0.0f;
};

// Where a pass draws: a render target (or two at once) over its whole size
// from (0, 0), or the framebuffer bound now (the host's) inside the host
// viewport. Given the host's bindings, the pass restores them without asking
// GL; without, it asks GL what was bound before.
struct PassOutput {
  static PassOutput Into(const ffglex::FFGLFBO& target);
  static PassOutput Into(const TwoTargetFramebuffer& targets);
  static PassOutput Into(const ffglex::FFGLFBO& target, const HostBindings& host);
  static PassOutput Into(const TwoTargetFramebuffer& targets, const HostBindings& host);
  static PassOutput IntoHost(const HostBindings& host);

  bool bindsFramebuffer = false;
  GLuint framebuffer = 0;
  Viewport viewport;
  std::optional<HostBindings> restore;
};

// Texture inputs of one draw, each on its own unit; every binding is undone,
// in reverse order, when the scope ends. More inputs than kMaxPassInputs is a
// fault of the pass: it asserts in debug builds; in release builds the extra
// input is not bound, Complete() turns false and the pass draws nothing.
class ScopedPassInputs {
 public:
  explicit ScopedPassInputs(ffglex::FFGLShader& program) : program_(program) {}
  ScopedPassInputs(const ScopedPassInputs&) = delete;
  ScopedPassInputs& operator=(const ScopedPassInputs&) = delete;

  // Binds `texture` on `unit` and sets `sampler` to the unit number.
  void Bind(const char* sampler, GLuint unit, GLuint texture);
  void Bind(const SamplerUnit& sampler, GLuint texture) { Bind(sampler.sampler, sampler.unit, texture); }
  // False once an input did not fit.
  bool Complete() const { return !overflowed_; }

 private:
  ffglex::FFGLShader& program_;
  std::array<std::optional<ffglex::ScopedTextureUnitBinding>, kMaxPassInputs> bindings_;
  size_t count_ = 0;
  bool overflowed_ = false;
};

// Draws one pass; false (and nothing drawn) when its inputs did not fit.
bool DrawPass(ffglex::FFGLShader& program, const ffglex::FFGLScreenQuad& quad, const PassOutput& output,
              std::initializer_list<PassInput> inputs, std::initializer_list<PassValue> values);

// A texture a typed pass reads: the unit comes from the program's description.
template <class Description>
struct PassTexture {
  typename Description::Sampler sampler;
  GLuint texture;
};

// A float or vec2 value of a typed pass, by the program's uniform enum.
template <class Description>
struct PassUniform {
  using Uniform = typename Description::Uniform;
  PassUniform(Uniform u, float value) : uniform(u), components(1), x(value) {}
  PassUniform(Uniform u, float valueX, float valueY) : uniform(u), components(2), x(valueX), y(valueY) {}
  PassUniform(Uniform u, Float2 value) : PassUniform(u, value.x, value.y) {}

  Uniform uniform;
  int components;
  float x;
  float y = 0.0f;
};

// The target of a typed pass: a render target (or two at once) over its
// whole size, or the host's framebuffer inside the host viewport.
struct PassTarget {
  static PassTarget Into(const ffglex::FFGLFBO& target) {
    return {target.GetGLID(), {0, 0, target.GetWidth(), target.GetHeight()}, false};
  }
  static PassTarget Into(const TwoTargetFramebuffer& targets) {
    return {targets.GetGLID(), {0, 0, targets.GetWidth(), targets.GetHeight()}, false};
  }
  static PassTarget IntoHost() { return {0, {}, true}; }

  GLuint framebuffer = 0;
  Viewport viewport;
  bool host = false;
};

// Binds the target, the program and the textures through `bindings`, sends
// the values by location and draws the full-screen quad. Nothing is undone:
// the frame's bindings put the host's state back when the frame ends.
template <class Description>
void DrawPass(FrameBindings& bindings, const PassProgram<Description>& program, const ffglex::FFGLScreenQuad& quad,
              const PassTarget& target, std::initializer_list<PassTexture<Description>> textures,
              std::initializer_list<PassUniform<Description>> values) {
  if (target.host) {
    bindings.HostTarget();
  } else {
    bindings.Target(target.framebuffer, target.viewport);
  }
  bindings.Program(program.GetGLID());
  for (const PassTexture<Description>& texture : textures)
    bindings.Texture(PassProgram<Description>::Unit(texture.sampler), texture.texture);
  for (const PassUniform<Description>& value : values) {
    if (value.components == 1) {
      program.Set(value.uniform, value.x);
    } else {
      program.Set(value.uniform, value.x, value.y);
    }
  }
  bindings.VertexArray(quad.GetVertexArray());
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

}  // namespace kivfx
