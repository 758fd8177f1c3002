// The host's own framebuffer: the picture the plug-in draws into. A headless
// context has no default framebuffer, so the host renders here and reads back.
#pragma once
#include "host/DefaultState.h"
#include "host/FFGLABI.h"
#include "host/GLObjects.h"
#include "media/Image.h"

#include <optional>
#include <vector>

namespace ffglhost {

// What the host's framebuffer has besides its colour: what some pieces of GL
// state act on (a depth and a stencil test, the multisample operations).
struct HostFramebufferKind {
  bool depthStencil = false;  // a 24-bit depth and 8-bit stencil buffer
  int samples = 0;            // above 0: multisampled, resolved when read
};

class HostTarget {
 public:
  // An RGBA8 colour picture of this size in a framebuffer (and what `kind`
  // adds). Throws HostError when the framebuffer is not complete.
  HostTarget(int width, int height, HostFramebufferKind kind = {});

  GLuint framebuffer() const { return framebuffer_.id(); }
  int width() const { return width_; }
  int height() const { return height_; }
  // The default state with this framebuffer bound and a full-size viewport;
  // the other framebuffer is the second one onto the same picture.
  HostBindings bindings() const;
  FFGLViewportStruct viewport() const;

  // Transparent black everywhere.
  void Clear();
  // `colour` everywhere, depth 1 and stencil 0.
  void Fill(const float colour[4]);
  // The picture, top row first, premultiplied (as the plug-in drew it).
  Image Read() const;
  // The picture as floats, RGBA, bottom row first.
  std::vector<float> Pixels() const;

 private:
  // Binds the single-sampled picture for reading (a multisampled one
  // resolved into it first); the caller's bindings come back with `bound`.
  GLuint Resolved() const;

  int width_, height_;
  HostFramebufferKind kind_;
  GLTexture colour_;  // the picture (of one sample: a multisampled one is resolved into it)
  std::optional<GLRenderbuffer> samples_;       // the multisampled colour
  std::optional<GLRenderbuffer> depthStencil_;
  GLFramebuffer resolved_;                      // onto colour_, for reading
  GLFramebuffer framebuffer_;
  // A second framebuffer onto the same picture: what a host that draws into
  // one framebuffer may keep bound for reading.
  GLFramebuffer otherFramebuffer_;
};

}  // namespace ffglhost
