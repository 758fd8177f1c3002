// The quick-start layer on a real context: GL initialisation and release
// with their failure paths, the frame sequence of hooks, the uniforms sent
// to the main program and to any other program, and the default effect draw.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/DefaultState.h"
#include "GLObjectCensus.h"
#include "GLProbe.h"
#include "GLTest.h"
#include "TestPlugins.h"

namespace {

using namespace ffgl;
using ffgltest::EveryKindEffect;
using ffgltest::RecordingEffect;

// Each test draws into a 4 x 2 probe target that is bound as both the host's draw and read
// framebuffer with a 4 x 2 viewport. These bindings form the default state that the checks compare
// against.
class QuickStartPluginGLTest : public kivtest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    host_ = std::make_unique<kivtest::ProbeTarget>(4, 2);
    bindings_.drawFramebuffer = bindings_.readFramebuffer = host_->framebuffer();
    bindings_.viewport[2] = 4;
    bindings_.viewport[3] = 2;
    ffglhost::ApplyDefaultState(bindings_);
    // The census is taken after the host target exists, so that target is never reported as left
    // behind.
    before_ = kivtest::GLObjectCensus::Take(4096);
  }
  void TearDown() override {
    ffglhost::ApplyDefaultState({});
    host_.reset();
    GLTest::TearDown();
  }
  void ExpectNothingLeft() { EXPECT_EQ(kivtest::GLObjectCensus::Take(4096).NewSince(before_), ""); }

  // Reads only the first component. The four-float buffer leaves room for vector uniforms, and
  // glGetUniformfv names the program directly, so the program need not be bound.
  float Uniform(GLuint program, const char* name) {
    float value[4] = {};
    glGetUniformfv(program, glGetUniformLocation(program, name), value);
    return value[0];
  }
  // Components that the uniform does not have stay at the preset -1. This is how the tests see
  // that Tint is a vec3 (last value -1) and resolution a vec2 (last two -1).
  std::vector<float> Uniform4(GLuint program, const char* name) {
    std::vector<float> value(4, -1.0f);
    glGetUniformfv(program, glGetUniformLocation(program, name), value.data());
    return value;
  }
  // Starts at -1, so a uniform that was never found or never set is not mistaken for a bool
  // uniform set to 0.
  GLint UniformInt(GLuint program, const char* name) {
    GLint value = -1;
    glGetUniformiv(program, glGetUniformLocation(program, name), &value);
    return value;
  }

  // Passed to InitGL. Its 4 x 2 size matches the host target.
  FFGLViewportStruct viewport_{0, 0, 4, 2};
  std::unique_ptr<kivtest::ProbeTarget> host_;
  ffglhost::HostBindings bindings_;
  kivtest::GLObjectCensus before_;
};

TEST_F(QuickStartPluginGLTest, HooksRunInOrderAroundTheBoundMainProgram) {
  RecordingEffect effect;
  ASSERT_EQ(effect.InitGL(&viewport_), kSuccess);
  EXPECT_EQ(ffglhost::CheckDefaultState(bindings_), "");
  {
    // 32 floats are 4 x 2 texels times four channels, all set to 1.0.
    kivtest::ProbeTexture input(4, 2, std::vector<float>(32, 1.0f));
    // Used size and hardware size are both 4 x 2 here. Compare the 8 x 4 texture used only in part
    // further down.
    FFGLTextureStruct record{4, 2, 4, 2, input.id()};
    FFGLTextureStruct* inputs[] = {&record};
    ProcessOpenGLStruct frame{1, inputs, host_->framebuffer()};
    EXPECT_EQ(effect.ProcessOpenGL(&frame), kSuccess);
  }
  // The main program was the current program while Render ran.
  EXPECT_EQ(effect.programDuringRender, effect.MainProgram());
  EXPECT_TRUE(effect.IsConnected());
  EXPECT_EQ(ffglhost::CheckDefaultState(bindings_), "");
  EXPECT_EQ(effect.DeInitGL(), kSuccess);
  // Init runs once in InitGL, Update and Render run once in the frame, and Clean runs in DeInitGL.
  EXPECT_EQ(effect.calls, (std::vector<std::string>{"Init", "Update", "Render", "Clean"}));
  EXPECT_EQ(ffglhost::CheckDefaultState(bindings_), "");
  ExpectNothingLeft();
}

TEST_F(QuickStartPluginGLTest, TriggersLastOneFrameEventsKeepTheirValue) {
  RecordingEffect effect;
  ASSERT_EQ(effect.InitGL(&viewport_), kSuccess);
  // In RecordingEffect, index 1 is a trigger and index 2 is a plain value. Both are set to 1
  // before the frame.
  const uint32_t go = 1, pulse = 2;
  ASSERT_EQ(effect.SetFloatParameter(go, 1.0f), kSuccess);
  ASSERT_EQ(effect.SetFloatParameter(pulse, 1.0f), kSuccess);
  ProcessOpenGLStruct noInput{0, nullptr, 0};
  EXPECT_EQ(effect.ProcessOpenGL(&noInput), kFailure) << "the default effect needs an input";
  EXPECT_EQ(effect.GetFloatParameter(go), 0.0f) << "a trigger is reset even when the frame fails";
  EXPECT_EQ(effect.GetFloatParameter(pulse), 1.0f);
  EXPECT_EQ(effect.GetClock().frame, 1) << "the clock advanced on the failed frame";
  effect.DeInitGL();
  // Puts the host state back, because the failed frame's effect on it is not checked here.
  ffglhost::ApplyDefaultState(bindings_);
}

TEST_F(QuickStartPluginGLTest, AFragmentThatDoesNotCompileFailsAndLeavesNothing) {
  RecordingEffect effect("void main() { fragColor = undeclaredThing; }");
  // The compile error is printed to stdout, so it is captured to be checked.
  testing::internal::CaptureStdout();
  EXPECT_EQ(effect.InitGL(&viewport_), kFailure);
  const std::string printed = testing::internal::GetCapturedStdout();
  // rfind from position 0 finding a match at 0 means the output starts with the prefix.
  EXPECT_EQ(printed.rfind("Fragment Shader error: ", 0), 0u) << printed;
  EXPECT_NE(printed.find("undeclaredThing"), std::string::npos) << printed;
  EXPECT_EQ(effect.calls, (std::vector<std::string>{"Clean"})) << "Init must not run; the release must";
  EXPECT_FALSE(effect.MainShader().IsReady());
  EXPECT_EQ(ffglhost::CheckDefaultState(bindings_), "");
  ExpectNothingLeft();
}

TEST_F(QuickStartPluginGLTest, AFailingInitReleasesTheProgramAndQuad) {
  RecordingEffect effect;
  // Init reports failure. InitGL must then run Clean, free the program and quad, and store no
  // viewport.
  effect.initResult = kFailure;
  EXPECT_EQ(effect.InitGL(&viewport_), kFailure);
  EXPECT_EQ(effect.calls, (std::vector<std::string>{"Init", "Clean"}));
  EXPECT_EQ(effect.GetViewport().width, 0u) << "the viewport is stored only on success";
  ExpectNothingLeft();
  // A null viewport also fails and leaves no objects.
  EXPECT_EQ(effect.InitGL(nullptr), kFailure);
  ExpectNothingLeft();
}

// An Init that throws half way (out of memory while building its programs)
// has the main program and the quad behind it: they are released all the same.
TEST_F(QuickStartPluginGLTest, AnInitThatThrowsReleasesTheProgramAndQuad) {
  // Records "Init" through the base class and then throws. InitGL catches the exception and
  // returns kFailure instead of passing it on.
  class ThrowingInit : public RecordingEffect {
   public:
    FFResult Init() override {
      RecordingEffect::Init();
      throw std::bad_alloc();
    }
  } effect;
  EXPECT_EQ(effect.InitGL(&viewport_), kFailure);
  EXPECT_EQ(effect.calls, (std::vector<std::string>{"Init", "Clean"}));
  EXPECT_FALSE(effect.MainShader().IsReady());
  EXPECT_EQ(ffglhost::CheckDefaultState(bindings_), "");
  ExpectNothingLeft();
}

TEST_F(QuickStartPluginGLTest, MainProgramReceivesDefaultAndParameterUniforms) {
  EveryKindEffect effect;
  ASSERT_EQ(effect.InitGL(&viewport_), kSuccess);
  // The resize after InitGL must be what the resolution uniform shows: 40 x 30, not the 4 x 2
  // given to InitGL.
  FFGLViewportStruct resized{0, 0, 40, 30};
  effect.Resize(resized);
  ASSERT_EQ(effect.SetBeatInfo(97.0f, 0.375f), kSuccess);
  ASSERT_EQ(effect.SetFloatParameter(0, 3.25f), kSuccess);  // Speed
  // A bool parameter set to 0 reaches its bool uniform as the integer 0.
  ASSERT_EQ(effect.SetFloatParameter(2, 0.0f), kSuccess);   // On
  ASSERT_EQ(effect.SetFloatParameter(3, 1.0f), kSuccess);   // Go, a trigger
  {
    kivtest::ProbeTexture input(4, 2, std::vector<float>(32, 1.0f));
    FFGLTextureStruct record{4, 2, 4, 2, input.id()};
    FFGLTextureStruct* inputs[] = {&record};
    ProcessOpenGLStruct frame{1, inputs, host_->framebuffer()};
    ASSERT_EQ(effect.ProcessOpenGL(&frame), kSuccess);
  }

  const GLuint program = effect.MainProgram();
  EXPECT_EQ(Uniform(program, "Speed"), 3.25f);
  // Mode was never set, so it carries its default, option index 2.
  EXPECT_EQ(Uniform(program, "Mode"), 2.0f);
  EXPECT_EQ(UniformInt(program, "On"), 0);
  EXPECT_EQ(UniformInt(program, "Go"), 1) << "the trigger reached the frame before its reset";
  EXPECT_EQ(Uniform4(program, "Tint"), (std::vector<float>{0.1f, 0.2f, 0.3f, -1.0f}));
  EXPECT_EQ(Uniform4(program, "Glow"), (std::vector<float>{0.5f, 0.0f, 0.0f, 0.75f})) << "hue 1 is red";
  // Count is the single-valued parameter after Glow, left at its default.
  EXPECT_EQ(Uniform(program, "Count"), 3.0f);
  EXPECT_EQ(Uniform(program, "Red"), 0.9f);
  EXPECT_EQ(Uniform4(program, "resolution"), (std::vector<float>{40.0f, 30.0f, -1.0f, -1.0f}));
  // One processed frame gives a frame uniform of 1.
  EXPECT_EQ(UniformInt(program, "frame"), 1);
  EXPECT_EQ(Uniform(program, "bpm"), 97.0f);
  EXPECT_EQ(Uniform(program, "phase"), 0.375f);
  // Only the sign of time is checked.
  EXPECT_GE(Uniform(program, "time"), 0.0f);
  effect.DeInitGL();
  ffglhost::ApplyDefaultState(bindings_);
  ExpectNothingLeft();
}

// No InitGL runs here. A program built from the effect's vertex code and fragment builder gets the
// uniforms through the senders alone.
TEST_F(QuickStartPluginGLTest, UniformSendersWorkOnAnyProgram) {
  EveryKindEffect effect;
  ASSERT_EQ(effect.SetFloatParameter(0, 1.5f), kSuccess);
  ASSERT_EQ(effect.SetBeatInfo(60.0f, 0.5f), kSuccess);
  ffglex::FFGLShader other;
  ASSERT_TRUE(
      other.CompileProgram(effect.GetVertexShaderCode(), effect.CreateFragmentShader(EveryKindEffect::fragment)));
  effect.SendDefaultUniforms(other);  // not bound: the senders need no binding
  effect.SendParams(other);
  EXPECT_EQ(Uniform(other.GetGLID(), "Speed"), 1.5f);
  EXPECT_EQ(Uniform(other.GetGLID(), "bpm"), 60.0f);
  // The senders leave no program current.
  GLint current = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, 0);
  other.ReleaseProgram();
  ExpectNothingLeft();
}

TEST_F(QuickStartPluginGLTest, DefaultEffectDrawsTheUsedPartOfTheInput) {
  // An 8 x 4 texture of which the host uses the lower-left 4 x 2 texels.
  std::vector<float> texels;
  // Row-major fill with y outermost. Texel (x, y) has red x / 8 and green y / 4.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) texels.insert(texels.end(), {x / 8.0f, y / 4.0f, 0.5f, 1.0f});
  kivtest::ProbeTexture input(8, 4, texels);
  RecordingEffect effect;
  ASSERT_EQ(effect.InitGL(&viewport_), kSuccess);
  // Used size 4 x 2 out of a hardware size of 8 x 4.
  FFGLTextureStruct record{4, 2, 8, 4, input.id()};
  FFGLTextureStruct* inputs[] = {&record};
  ProcessOpenGLStruct frame{1, inputs, host_->framebuffer()};
  ASSERT_EQ(effect.ProcessOpenGL(&frame), kSuccess);
  EXPECT_EQ(ffglhost::CheckDefaultState(bindings_), "");
  // Host pixel (3, 1) has uv (0.875, 0.75). Scaled by the used part, 4/8 and 2/4, this gives
  // (0.4375, 0.375), which is texel centre (3.5, 1.5). So the pixel shows texel (3, 1), with red
  // 0.375 and green 0.25.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const kivtest::RGBA pixel = host_->at(x, y);
      EXPECT_FLOAT_EQ(pixel[0], x / 8.0f) << x << "," << y;
      EXPECT_FLOAT_EQ(pixel[1], y / 4.0f) << x << "," << y;
    }
  effect.DeInitGL();
  ffglhost::ApplyDefaultState(bindings_);
}

}  // namespace
