// Small plug-ins for the layer's own tests: one parameter of every kind the
// uniform rules distinguish, and an effect that records its hooks.
#pragma once
#include <string>
#include <vector>

#include "ffgl/QuickStartEffect.h"

namespace ffgltest {

// Parameters in an order that exercises every declaration rule.
class EveryKindEffect : public ffglqs::Effect {
 public:
  EveryKindEffect() {
    using namespace ffglqs;
    AddParam(ParamRange::Create("Speed", 0.5f, {0.0f, 4.0f}));
    AddParam(ParamOption::Create("Mode", {"A", "B", "C"}, 2));
    AddParam(Param::Create("On", ffgl::kParamBoolean, 1.0f));
    AddParam(ParamTrigger::Create("Go"));
    AddParam(Param::Create("Tint", ffgl::kParamRed, 0.1f));
    AddParam(Param::Create("TintG", ffgl::kParamGreen, 0.2f));
    AddParam(Param::Create("TintB", ffgl::kParamBlue, 0.3f));
    AddParam(Param::Create("Glow", ffgl::kParamHue, 1.0f));
    AddParam(Param::Create("GlowS", ffgl::kParamSaturation, 1.0f));
    AddParam(Param::Create("GlowB", ffgl::kParamBrightness, 0.5f));
    AddParam(Param::Create("GlowA", ffgl::kParamAlpha, 0.75f));
    AddParam(Param::Create("Spectrum", ffgl::kParamBuffer, 0.0f));
    AddParam(Param::Create("Count", ffgl::kParamInteger, 3.0f));
    AddParam(Param::Create("Red", ffgl::kParamRed, 0.9f));  // no green and blue follow: a float
    AddParam(Param::Create("Pulse", ffgl::kParamEvent, 0.0f));
    AddParam(ParamText::Create("Label", "hello"));
    SetFragmentShader(fragment);
  }
  GLuint MainProgram() const { return shader.GetGLID(); }

  // Every uniform takes part in the output so that the compiler keeps it.
  static constexpr const char* fragment = R"(
void main()
{
	vec4 c = texture( inputTexture, i_uv );
	float used = Speed + Mode + float( On ) + float( Go ) + Tint.r + Tint.g + Tint.b + Glow.r + Glow.g + Glow.b +
		Glow.a + Count + Red + float( Pulse ) + Label + resolution.x + resolution.y + float( frame ) + bpm + phase +
		time + deltaTime;
	fragColor = c + vec4( used );
}
)";
};

// Records the order of the hooks; each hook's answer can be chosen.
class RecordingEffect : public ffglqs::Effect {
 public:
  explicit RecordingEffect(std::string fragmentText = "void main() { fragColor = texture( inputTexture, i_uv ); }") {
    AddParam(ffglqs::ParamRange::Create("Level", 0.5f, {0.0f, 1.0f}));
    AddParam(ffglqs::ParamTrigger::Create("Go"));
    AddParam(ffglqs::Param::Create("Pulse", ffgl::kParamEvent, 0.0f));
    SetFragmentShader(std::move(fragmentText));
  }
  FFResult Init() override {
    calls.push_back("Init");
    return initResult;
  }
  void Update() override { calls.push_back("Update"); }
  FFResult Render(ProcessOpenGLStruct* frame) override {
    calls.push_back("Render");
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    programDuringRender = static_cast<GLuint>(program);
    return ffglqs::Effect::Render(frame);
  }
  void Clean() override { calls.push_back("Clean"); }

  GLuint MainProgram() const { return shader.GetGLID(); }
  ffglex::FFGLShader& MainShader() { return shader; }

  FFResult initResult = ffgl::kSuccess;
  std::vector<std::string> calls;
  GLuint programDuringRender = 0;
};

}  // namespace ffgltest
