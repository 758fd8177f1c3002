// The GL bindings of one frame's passes. Each pass binds what it needs
// through this record; a binding already in place is not made again, and the
// host's bindings are put back once, when the frame ends: the draw and the
// read framebuffer and the viewport as the host had them, the program, the
// vertex array and every texture unit the frame used at the default (0), the
// active unit at 0. The frame starts from the default state, which is what a
// host hands over (see the FFGL notes on the context state) or what the FFGL
// layer's `ffglex::HostEntryState` puts in place when a host slips (and
// gives back after this record: the host's textures and sampler objects
// on the units, its program, vertex array and active unit).
//
//   FrameBindings bindings(host);           // at the frame's start
//   bindings.Target(fbo, {0, 0, w, h});
//   bindings.Program(program);
//   bindings.Texture(0, input);
//   ...                                     // the destructor restores
#pragma once
#include <GL/glew.h>

#include <array>
#include <cstdint>

#include "ffgl/HostEntryState.h"
#include "ffgl/ScopedBindings.h"
#include "framework/core/TextureUnits.h"

namespace kivfx {

using Viewport = ffglex::Viewport;

// What a frame puts back when it ends: the host's draw and read framebuffer
// bindings, each as found, and the host's viewport, read once per frame.
struct HostBindings {
  ffglex::FramebufferBindings framebuffers;
  Viewport viewport;
};

class FrameBindings {
 public:
  // `samplers`: what each unit's sampler binding must be while the passes
  // sample there (the host's comes back when the bindings are restored).
  explicit FrameBindings(const HostBindings& host, const ffglex::EntrySamplers& samplers = {})
      : host_(host),
        samplers_(samplers),
        drawFramebuffer_(host.framebuffers.draw),
        readFramebuffer_(host.framebuffers.read),
        viewport_(host.viewport) {}
  ~FrameBindings() { Restore(); }
  FrameBindings(const FrameBindings&) = delete;
  FrameBindings& operator=(const FrameBindings&) = delete;

  const HostBindings& Host() const { return host_; }

  // Draws into `framebuffer` (bound for drawing and reading) inside `viewport`.
  void Target(GLuint framebuffer, const Viewport& viewport);
  // Draws into the host's framebuffer (its read binding as the host had it)
  // inside the host viewport.
  void HostTarget();
  void SetViewport(const Viewport& viewport);
  void Program(GLuint program);
  // `texture` on `unit` (below kMaxPassInputs), whichever unit is active. The
  // first time in a frame, the unit's sampler binding is taken as well.
  void Texture(GLuint unit, GLuint texture);
  void VertexArray(GLuint vertexArray);

  // Before and after code this record does not see (an effect's hook, a step
  // that makes or deletes targets, whose names GL may hand out again): unit 0
  // is made active, as such code expects, and every binding is made again
  // when next asked for. Units this frame used are still put back at the end.
  void Forget();
  // Puts the host's bindings back now, its sampler objects too (the
  // destructor then has nothing to do unless a pass binds again).
  void Restore();

 private:
  static constexpr GLuint kUnknown = ~0u;

  // With `unit` active: the host's sampler binding there, given way to
  // what the passes need. Asked once per unit the frame uses: a host that
  // keeps no sampler objects costs one query per unit and nothing else.
  void TakeSampler(GLuint unit);
  void ChangeSampler(GLuint unit);

  HostBindings host_;
  ffglex::EntrySamplers samplers_;
  // What is bound now, as far as this record knows; kUnknown where it does not.
  GLuint drawFramebuffer_;
  GLuint readFramebuffer_;
  Viewport viewport_;
  bool viewportKnown_ = true;
  GLuint program_ = 0;
  GLuint vertexArray_ = 0;
  GLuint activeUnit_ = 0;
  std::array<GLuint, kMaxPassInputs> textures_{};
  uint32_t usedUnits_ = 0;  // units this frame bound a texture on
  uint32_t samplerUnits_ = 0;     // units whose host sampler binding is known
  uint32_t changedSamplers_ = 0;  // of those, units where another is bound now
  std::array<GLuint, kMaxPassInputs> hostSamplers_{};
};

}  // namespace kivfx
