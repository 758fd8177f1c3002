// Driving an instance the way a host does, against the fixture plug-ins: the
// picture arrives, parameters, time and beat reach the plug-in, and the strict
// host catches every kind of state a plug-in leaves behind.
#include <GL/glew.h>

#include <memory>

#include "host/DefaultState.h"
#include "Fixtures.h"
#include "GLTest.h"
#include "system/HostError.h"
#include "host/HostTarget.h"
#include "host/InputTexture.h"
#include "host/ParameterAssignment.h"
#include "host/PluginDescription.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "host/StateGuard.h"

namespace {

using ffglhost::Image;

// The host target, every input and each instance's viewport share this size. The
// refused-instantiation test looks for "16x8" in its message.
constexpr int kWidth = 16, kHeight = 8;

// A picture whose every pixel differs: premultiplied, alpha falling to the right.
Image Gradient() {
  // Alpha is 255 - 8x, from 255 in column 0 down to 135 in column 15. Colour is scaled by alpha,
  // so no channel exceeds it. For example, at x=8, y=4 the alpha is 191, red is 191*8/16 = 95,
  // green is 191*4/8 = 95 and blue is 191/2 = 95.
  Image image(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = image.pixel(x, y);
      p[3] = static_cast<uint8_t>(255 - x * 8);
      p[0] = static_cast<uint8_t>(p[3] * x / kWidth);
      p[1] = static_cast<uint8_t>(p[3] * y / kHeight);
      p[2] = static_cast<uint8_t>(p[3] / 2);
    }
  return image;
}

// One fixture library loaded and initialised, with a host framebuffer and the
// state guard watching every call.
struct Session {
  // Members are built in declaration order: warnings, library, target, guard, observing,
  // initialisation, info. So the guard's callback can use warnings, and the library is loaded
  // before anything reads it. Destruction runs in reverse, so the library outlives the others.
  explicit Session(const std::string& fixture, bool strict = true)
      : library(kivtest::FixturePlugin(fixture)),
        target(kWidth, kHeight),
        guard(target.bindings(), strict, [this](const std::string& w) { warnings.push_back(w); }),
        observing(library, guard),
        initialisation(library),
        info(ffglhost::ReadPluginDescription(library)) {}

  template <typename T>
  T Export(const char* name) {
    // This casts a fixture export to the given function type. The tests use it to read what the
    // fixture recorded from its last call.
    return reinterpret_cast<T>(library.FindSymbol(name));
  }
  // The fixture counts its own live instances, which shows whether each instantiate is matched by
  // exactly one de-instantiate.
  int LiveInstances() { return Export<int (*)()>("FixtureLiveInstances")(); }

  std::vector<std::string> warnings;
  ffglhost::PluginLibrary library;
  ffglhost::HostTarget target;
  ffglhost::StateGuard guard;
  ffglhost::ScopedObserver observing;
  ffglhost::LibraryInitialisation initialisation;
  ffglhost::PluginDescription info;
};

class PluginInstanceGLTest : public kivtest::GLTest {
 protected:
  // GL state is put back to the host's defaults before the base teardown, so a test that threw
  // mid-frame leaves nothing bound for the next test.
  void TearDown() override {
    ffglhost::ApplyDefaultState({});
    GLTest::TearDown();
  }
};

TEST_F(PluginInstanceGLTest, PassesThePictureThroughAtAnyHardwareSize) {
  Session session("passthrough");
  const Image picture = Gradient();
  // Padding 0 makes the texture exactly the picture's size. Padding 5 makes a 31x13 hardware
  // texture around the 16x8 picture, which the plug-in must crop using Width against
  // HardwareWidth.
  for (int padding : {0, 5}) {
    SCOPED_TRACE(padding);
    ffglhost::InputTexture input(kWidth, kHeight, kWidth + padding * 3, kHeight + padding);
    input.Upload(picture);
    ffglhost::PluginInstance instance(session.library, session.target.viewport());
    // The target is cleared first, so a match on read-back can only come from the plug-in drawing
    // the picture.
    session.target.Clear();
    const ffglhost::FrameResult frame = instance.ProcessFrame(input, session.target.framebuffer());
    EXPECT_TRUE(frame.succeeded);
    EXPECT_GE(frame.milliseconds, 0.0);
    EXPECT_EQ(session.target.Read().rgba, picture.rgba);
    // The fixture records the texture struct and the framebuffer it last received. These lines
    // confirm the picture size, the padded hardware size, the texture id and the host framebuffer.
    const FFGLTextureStruct seen = session.Export<FFGLTextureStruct (*)()>("FixtureLastInput")();
    EXPECT_EQ(seen.Width, uint32_t(kWidth));
    EXPECT_EQ(seen.HardwareWidth, uint32_t(kWidth + padding * 3));
    EXPECT_EQ(seen.HardwareHeight, uint32_t(kHeight + padding));
    EXPECT_EQ(seen.Handle, input.id());
    EXPECT_EQ(session.Export<uint32_t (*)()>("FixtureLastHostFramebuffer")(), session.target.framebuffer());
    // The instance is released inside the loop, so after both passes the fixture counts none
    // alive.
    instance.Release();
  }
  EXPECT_EQ(session.LiveInstances(), 0);
  EXPECT_TRUE(session.warnings.empty());
}

TEST_F(PluginInstanceGLTest, ParametersReachThePlugin) {
  Session session("passthrough");
  ffglhost::InputTexture input(kWidth, kHeight);
  input.Upload(Gradient());
  ffglhost::PluginInstance instance(session.library, session.target.viewport());
  // The "name=value" text is resolved against the parameter table by name, display name or index,
  // and then handed to the instance.
  auto set = [&](const char* assignment) {
    instance.SetParameter(ffglhost::ResolveAssignment(session.info.parameters, assignment));
  };
  auto drawn = [&] {
    session.target.Clear();
    EXPECT_TRUE(instance.ProcessFrame(input, session.target.framebuffer()).succeeded);
    return session.target.Read();
  };

  set("Quality=Draft");  // option text -> the option's value
  // Draft is Quality's first option, with the value 0.25.
  EXPECT_FLOAT_EQ(instance.CurrentValue(3), 0.25f);
  set("Caption=hello");  // a text parameter takes its text
  set("Fade Out=1");     // display name: everything faded out
  // ASSERT stops at the first nonzero byte instead of reporting all 512 (16 x 8 x 4).
  for (uint8_t byte : drawn().rgba) ASSERT_EQ(byte, 0);
  set("1=0");  // index
  // Index 1 is Fade_Out, and setting it to 0 brings back the unchanged gradient.
  EXPECT_EQ(drawn().rgba, Gradient().rgba);
  set("Scope=Full Frame");
  const Image red = drawn();
  EXPECT_EQ(std::vector<uint8_t>(red.pixel(3, 3), red.pixel(3, 3) + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST_F(PluginInstanceGLTest, TimeAndBeatInfoArrive) {
  Session session("passthrough");
  ffglhost::PluginInstance instance(session.library, session.target.viewport());
  EXPECT_TRUE(instance.SetTime(1.0 / 3.0));
  // Both 128 and 0.375 are exact in float, so exact equality is fair for the bpm and the bar
  // phase.
  EXPECT_TRUE(instance.SetBeatInfo(128.0f, 0.375f));
  EXPECT_EQ(session.Export<double (*)()>("FixtureLastHostTime")(), 1.0 / 3.0);  // a double, not a float
  EXPECT_EQ(session.Export<float (*)()>("FixtureLastBpm")(), 128.0f);
  EXPECT_EQ(session.Export<float (*)()>("FixtureLastBarPhase")(), 0.375f);
}

// Each fixture breaks the host contract in one way. The strict guard turns this into a HostError
// naming the call, its code 17, the frame number counted from 1, and the first difference found.
TEST_F(PluginInstanceGLTest, StrictHostNamesTheCallAndTheFirstDifference) {
  struct Case {
    const char* fixture;
    const char* difference;
  };
  const Case cases[] = {
      {"leaves_blend", "GL_BLEND is enabled"},
      {"leaves_texture", "GL_TEXTURE_BINDING_2D on unit 3"},
      {"raises_gl_error", "GL error pending: GL_INVALID_OPERATION"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    // A new Session for each case gives every fixture its own library, target and guard.
    Session session(c.fixture);
    ffglhost::InputTexture input(kWidth, kHeight);
    input.Upload(Gradient());
    ffglhost::PluginInstance instance(session.library, session.target.viewport());
    try {
      instance.ProcessFrame(input, session.target.framebuffer());
      ADD_FAILURE() << "no strict error";
    } catch (const ffglhost::HostError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("after process frame (code 17), frame 1"), std::string::npos) << message;
      EXPECT_NE(message.find(c.difference), std::string::npos) << message;
    }
    // The host's state is back, so cleanup starts clean.
    EXPECT_EQ(ffglhost::CheckDefaultState(session.target.bindings()), "");
  }
}

// Without strict mode, the difference goes to the Session's warning callback and ProcessFrame
// still succeeds. The fixture enables blending on every frame, yet three frames yield one warning,
// and blending is off after each call.
TEST_F(PluginInstanceGLTest, WithoutStrictADifferenceIsWarnedOnceAndRepaired) {
  Session session("leaves_blend", /*strict=*/false);
  ffglhost::InputTexture input(kWidth, kHeight);
  input.Upload(Gradient());
  ffglhost::PluginInstance instance(session.library, session.target.viewport());
  for (int frame = 0; frame < 3; ++frame) {
    session.target.Clear();
    EXPECT_TRUE(instance.ProcessFrame(input, session.target.framebuffer()).succeeded);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
  }
  // This is ASSERT because the next line reads warnings[0].
  ASSERT_EQ(session.warnings.size(), 1u);
  EXPECT_NE(session.warnings[0].find("GL_BLEND is enabled"), std::string::npos);
  // Blending stayed off for every frame the host drew: the picture is unchanged.
  EXPECT_EQ(session.target.Read().rgba, Gradient().rgba);
}

// The fixture refuses to instantiate, so the constructor throws with the viewport size in the
// message. Afterwards no instance is alive and the GL state is default.
TEST_F(PluginInstanceGLTest, RefusedInstantiationLeavesNothingBehind) {
  Session session("fails_instantiate");
  try {
    ffglhost::PluginInstance instance(session.library, session.target.viewport());
    ADD_FAILURE() << "instantiated";
  } catch (const ffglhost::HostError& error) {
    EXPECT_NE(std::string(error.what()).find("failed to instantiate at 16x8"), std::string::npos) << error.what();
  }
  EXPECT_EQ(session.LiveInstances(), 0);
  EXPECT_EQ(ffglhost::CheckDefaultState(session.target.bindings()), "");
}

// Two instances are alive at once. Releasing one twice lowers the count only once, and the
// destructor of the one never released de-instantiates it when the block ends.
TEST_F(PluginInstanceGLTest, EveryInstanceIsDeInstantiatedOnce) {
  Session session("passthrough");
  {
    ffglhost::PluginInstance released(session.library, session.target.viewport());
    ffglhost::PluginInstance dropped(session.library, session.target.viewport());
    EXPECT_EQ(session.LiveInstances(), 2);
    released.Release();
    released.Release();  // a second release does not call the plug-in again
    EXPECT_EQ(session.LiveInstances(), 1);
  }
  EXPECT_EQ(session.LiveInstances(), 0);
}

TEST_F(PluginInstanceGLTest, InputTextureRejectsImpossibleSizes) {
  // Each of these throws HostError: a hardware width of 4 below a width of 8, a zero width, a 4x4
  // image uploaded into an 8x4 texture, and a zero-width target.
  EXPECT_THROW(ffglhost::InputTexture(8, 8, 4, 8), ffglhost::HostError);
  EXPECT_THROW(ffglhost::InputTexture(0, 8), ffglhost::HostError);
  ffglhost::InputTexture input(8, 4);
  EXPECT_THROW(input.Upload(Image(4, 4)), ffglhost::HostError);
  EXPECT_THROW(ffglhost::HostTarget(0, 4), ffglhost::HostError);
}

}  // namespace
