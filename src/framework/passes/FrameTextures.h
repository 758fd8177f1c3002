// The handles of one frame's textures, by their names in the pass list. A
// group publishes what its targets hold (the pooled targets another group's
// pass draws into when it has made them, the pictures its passes drew when
// they have drawn), and a pass of another group reads the handle: no group
// reaches into another's targets.
#pragma once
#include <GL/glew.h>

#include <array>

#include "framework/core/FrameMath.h"
#include "framework/core/PassList.h"

namespace kivfx {

// One texture of the frame: its GL name, the framebuffer that draws into it
// (0 for what only is read), its size.
struct TextureHandle {
  GLuint texture = 0;
  GLuint framebuffer = 0;
  PixelSize size;

  bool Exists() const { return texture != 0; }
  Float2 Texel() const { return {1.0f / static_cast<float>(size.width), 1.0f / static_cast<float>(size.height)}; }
};

// Four echo slots and four samplers (echoTex0..3) exist.
constexpr int kMaxEchoSlots = 4;

// The echo history as the main program reads it.
struct EchoBinding {
  std::array<GLuint, kMaxEchoSlots> textures{};  // echoTex0..3, newest first
  std::array<float, kMaxEchoSlots> ages{};       // echoAge, seconds
  int count = 0;                                 // echoCount; 0: no history to read
};

class FrameTextures {
 public:
  void Publish(Texture texture, const TextureHandle& handle) { handles_[static_cast<int>(texture)] = handle; }
  const TextureHandle& operator[](Texture texture) const { return handles_[static_cast<int>(texture)]; }

  // What the effect memory gives the main program beside its handles.
  EchoBinding echo;
  float stateDt = 0.0f;

 private:
  std::array<TextureHandle, kTextureCount> handles_{};
};

}  // namespace kivfx
