// The quick-start effect: a plug-in whose main program reads the host's input
// texture. Its vertex text passes i_uv = vUV * maxUV, so i_uv covers the used
// part of the input texture.
#pragma once
#include "ffgl/QuickStartPlugin.h"

namespace ffglqs {

class Effect : public Plugin {
 public:
  Effect();

  // Default: draws the input through the main program over the host viewport.
  FFResult Render(ProcessOpenGLStruct* frame) override;

  // The first input when it is usable (present, a texture of the current
  // context, no zero size); null otherwise. Needs the GL context current.
  static const FFGLTextureStruct* UsableInput(const ProcessOpenGLStruct* frame);
  // The part of the texture the picture covers: width / hardware width,
  // height / hardware height.
  struct UV {
    float x, y;
  };
  static UV MaxUV(const FFGLTextureStruct& texture);
};

// The effect vertex text (#version 410 core, maxUV, vPosition, vUV, i_uv).
extern const char* const kEffectVertexShader;

}  // namespace ffglqs
