#include "SdkFragment.h"

#include "framework/gl/ProgramAssembly.h"
#include "shaderlib/ShaderLibrary.h"

namespace kivtest {

const std::vector<std::string> kLibraryParameters = {"Scope",       "Mask_Source", "Luma_Key", "Inertia",
                                                     "Studio_3D",   "Motion_Mode", "Motion"};

std::string CompleteFragment(const std::string& text, const std::vector<std::string>& parameters) {
  // Every line is preceded by a line feed; the completion's last line ends
  // with one so that an assembled text may open with a directive.
  std::string out =
      "\n  #version 410 core"
      "\n  out vec4 fragColor;"
      "\n  uniform vec2 resolution;"
      "\n  uniform float time;"
      "\n  uniform float deltaTime;"
      "\n  uniform int frame;"
      "\n  uniform float bpm;"
      "\n  uniform float phase;"
      "\n  in vec2 i_uv;"
      "\n  uniform sampler2D inputTexture;";
  for (const std::string& name : parameters) out += "\nuniform float " + name + ";";
  return out + "\n" + text;
}

std::string LibraryProbeFragment(const std::string& body) {
  std::string library(kShaderLibrary, kShaderLibrarySize);
  std::string safeMath(kSafeMathLibrary, kSafeMathLibrarySize);
  return CompleteFragment(safeMath + kivfx::SafeMathRewrite(library + body), kLibraryParameters);
}

}  // namespace kivtest
