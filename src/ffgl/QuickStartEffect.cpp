/*
 * Effect builds on Plugin: it adds the i_uv input and the inputTexture sampler to the fragment
 * header, and swaps in a vertex text that scales the UVs by maxUV. Render checks the first input
 * and binds it on unit 0 for the draw. It then points inputTexture at that unit and sends maxUV to
 * the main program before drawing the quad.
 */
#include "ffgl/QuickStartEffect.h"

#include "ffgl/ScopedBindings.h"

namespace ffglqs {

const char* const kEffectVertexShader = R"(#version 410 core
uniform vec2 maxUV;
layout( location = 0 ) in vec4 vPosition;
layout( location = 1 ) in vec2 vUV;
out vec2 i_uv;
void main()
{
	gl_Position = vPosition;
	i_uv = vUV * maxUV;
}
)";

Effect::Effect() {
  AddFragmentHeaderLine("in vec2 i_uv;");
  AddFragmentHeaderLine("uniform sampler2D inputTexture;");
  SetVertexShader(kEffectVertexShader);
}

const FFGLTextureStruct* Effect::UsableInput(const ProcessOpenGLStruct* frame) {
  if (frame == nullptr || frame->numInputTextures == 0 || frame->inputTextures == nullptr) return nullptr;
  const FFGLTextureStruct* input = frame->inputTextures[0];
  // A name the context does not know as a texture is no input either: binding
  // it would leave a GL error with the host and draw from no texture.
  if (input == nullptr || input->Handle == 0 || !glIsTexture(input->Handle)) return nullptr;
  if (input->Width == 0 || input->Height == 0 || input->HardwareWidth == 0 || input->HardwareHeight == 0)
    return nullptr;
  return input;
}

Effect::UV Effect::MaxUV(const FFGLTextureStruct& texture) {
  // Example: a 1280x720 picture in a 2048x1024 texture gives 0.625 and 0.703125, so i_uv stops
  // where the picture ends.
  return {static_cast<float>(texture.Width) / static_cast<float>(texture.HardwareWidth),
          static_cast<float>(texture.Height) / static_cast<float>(texture.HardwareHeight)};
}

FFResult Effect::Render(ProcessOpenGLStruct* frame) {
  const FFGLTextureStruct* input = UsableInput(frame);
  // A missing or unusable input fails the call before anything is bound or drawn.
  if (input == nullptr) return ffgl::kFailure;
  const UV maxUV = MaxUV(*input);
  ffglex::ScopedTextureUnitBinding inputTexture(0, input->Handle);
  shader.Set("inputTexture", 0);
  shader.Set("maxUV", maxUV.x, maxUV.y);
  quad.Draw();
  return ffgl::kSuccess;
}

}  // namespace ffglqs
