// The common shape of every framework pass, written once: bind the output
// and its viewport, the program (see PassProgram.h), each input texture on
// its sampler's unit, send the other uniforms by location, draw the
// full-screen quad. Bindings go through the frame's record (FrameBindings),
// which puts the host's state back once, when the frame ends. No pass
// enables blending or depth testing, so every draw overwrites.
//
//   DrawPass(bindings, programs.blur, quad, PassTarget::Into(fields.second),
//            {{BlurProgram::kSrc, fields.first.GetTexture()}},
//            {{BlurProgram::kDir, 1.0f / 480.0f, 0.0f}, {BlurProgram::kPassIndex, 0.0f}});
#pragma once
#include <GL/glew.h>

#include <initializer_list>

#include "ffgl/FFGLFBO.h"
#include "ffgl/FFGLScreenQuad.h"
#include "framework/gl/FrameBindings.h"
#include "framework/core/FrameMath.h"
#include "framework/gl/PassProgram.h"
#include "framework/core/TextureUnits.h"

namespace kivfx {

// The viewport current in GL (a state query: once per frame at most).
Viewport CurrentViewport();

// A texture a typed pass reads: the unit comes from the program's description.
template <class Description>
struct PassTexture {
  typename Description::Sampler sampler;
  GLuint texture;
};

// An int, float or vec2 value of a typed pass, by the program's uniform enum.
template <class Description>
struct PassUniform {
  using Uniform = typename Description::Uniform;
  PassUniform(Uniform u, float value) : uniform(u), components(1), x(value) {}
  PassUniform(Uniform u, float valueX, float valueY) : uniform(u), components(2), x(valueX), y(valueY) {}
  PassUniform(Uniform u, Float2 value) : PassUniform(u, value.x, value.y) {}
  PassUniform(Uniform u, GLint value) : uniform(u), components(0), i(value) {}

  Uniform uniform;
  int components;  // 0: the int `i`
  float x = 0.0f;
  float y = 0.0f;
  GLint i = 0;
};

// The target of a typed pass: a render target (or two at once) over its
// whole size, or the host's framebuffer inside the host viewport.
struct PassTarget {
  // A render target or a framebuffer of several (FFGLFBO, MultiTargetFramebuffer).
  template <class Target>
  static PassTarget Into(const Target& target) {
    return {target.GetGLID(), {0, 0, target.GetWidth(), target.GetHeight()}, false};
  }
  static PassTarget IntoHost() { return {0, {}, true}; }

  GLuint framebuffer = 0;
  Viewport viewport;
  bool host = false;
};

// Binds the target, the program and the textures through `bindings` and
// sends the values by location: everything a draw of the pass needs.
template <class Description>
void PreparePassDraw(FrameBindings& bindings, const PassProgram<Description>& program, const PassTarget& target,
                     std::initializer_list<PassTexture<Description>> textures,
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
    } else if (value.components == 2) {
      program.Set(value.uniform, value.x, value.y);
    } else {
      program.Set(value.uniform, value.i);
    }
  }
}

// One pass: PreparePassDraw, then the full-screen quad. Nothing is undone:
// the frame's bindings put the host's state back when the frame ends.
template <class Description>
void DrawPass(FrameBindings& bindings, const PassProgram<Description>& program, const ffglex::FFGLScreenQuad& quad,
              const PassTarget& target, std::initializer_list<PassTexture<Description>> textures,
              std::initializer_list<PassUniform<Description>> values) {
  PreparePassDraw(bindings, program, target, textures, values);
  bindings.VertexArray(quad.GetVertexArray());
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

}  // namespace kivfx
