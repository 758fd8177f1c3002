// The built plug-in driven through plugMain the way a strict host drives it:
// instantiate, frames, parameter calls, de-instantiate; after every call the
// context must be back in the host's default state, and after the last one no
// GL object of the plug-in may remain.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/DefaultState.h"
#include "host/GLContext.h"
#include "host/GLObjects.h"
#include "GLObjectCensus.h"
#include "GLProbe.h"
#include "GLTest.h"
#include "LoadedPlugin.h"
#include "RawHost.h"

namespace {

using kivtest::LoadedPlugin;
using namespace ffgl;

constexpr uint32_t kHue = 0;
constexpr uint32_t kRenderScale = 21;

// The index of the parameter named `name` (the table's size when none is).
uint32_t ParameterIndex(const std::string& name) {
  // The parameter count is read from the plug-in rather than fixed, so the lookup follows whatever
  // table the built library carries.
  const kivtest::LoadedPlugin& plugin = kivtest::BuiltPlugin();
  const uint32_t count = plugin.CallValue(kGetNumParameters);
  for (uint32_t i = 0; i < count; ++i) {
    // A null name pointer is skipped instead of compared. Names are read through strnlen with a
    // limit of 16 because the plug-in answers with a fixed 16-byte field that need not end in a
    // NUL.
    const auto* found = static_cast<const char*>(plugin.Call(kGetParameterName, ffglhost::MixedValue(i)).PointerValue);
    if (found != nullptr && std::string(found, strnlen(found, 16)) == name) return i;
  }
  // The failure is non-fatal, and the returned index is one past the table. The plug-in refuses
  // that index, as ParameterCallsOnAnInstance checks, so a misspelt name makes Set fail instead of
  // changing another parameter.
  ADD_FAILURE() << "no parameter " << name;
  return count;
}

// The strict host in a context of its own, so that the object census starts
// from small names.
class PluginGLTest : public ::testing::Test {
 protected:
  // The steps run in order: plug-in loaded, fresh context, GL functions loaded into it, error
  // queue drained, host built, census taken.
  void SetUp() override {
    ASSERT_TRUE(plugin.valid()) << plugin.error();
    context_ = std::make_unique<ffglhost::GLContext>();
    ASSERT_TRUE(context_->valid()) << context_->error();
    std::string error;
    ASSERT_TRUE(ffglhost::LoadGLFunctions(&error)) << error;
    // Errors left in the queue from context creation are drained here. Otherwise the glGetError
    // check in TearDown would blame the test for them.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The host is built before the census, so its own GL objects are part of the baseline and only
    // objects the plug-in makes count as new.
    host_ = std::make_unique<kivtest::RawHost>(16, 8);
    beforePlugin_ = kivtest::GLObjectCensus::Take();
  }
  void TearDown() override {
    // If SetUp stopped before a valid context existed, there is nothing to check or release.
    if (!context_ || !context_->valid()) return;
    // The host goes first, while its context is still current, so its GL objects are deleted in
    // the context that owns them. The error check then covers that release too.
    host_.reset();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    context_.reset();
    // The shared context is made current again so code that runs after this test finds a current
    // context.
    kivtest::SharedContext().makeCurrent();
  }

  // This is the process-wide plug-in, so any state it keeps across instances persists from one
  // test to the next.
  const LoadedPlugin& plugin = kivtest::BuiltPlugin();
  std::unique_ptr<ffglhost::GLContext> context_;
  std::unique_ptr<kivtest::RawHost> host_;
  kivtest::GLObjectCensus beforePlugin_;
};

TEST_F(PluginGLTest, LifecycleLeavesDefaultStateAndNoObjects) {
  FFInstanceID instance = host_->Instantiate();
  ASSERT_NE(instance, nullptr);
  // Checking that instantiation created something shows the census can see the plug-in's objects.
  // That is what makes the empty result after de-instantiation meaningful.
  EXPECT_NE(kivtest::GLObjectCensus::Take().NewSince(beforePlugin_), "") << "instantiation made no GL object";
  for (int i = 0; i < 3; ++i) {
    // Over three frames the time goes 0, 0.25, 0.5 seconds and the bar phase goes 0, 0.3, 0.6 at
    // 128 beats per minute.
    double seconds = 0.25 * i;
    ASSERT_EQ(plugin.CallRecord(kSetTime, &seconds, instance), kSuccess);
    SetBeatInfoStruct beat{128.0f, 0.3f * i};
    ASSERT_EQ(plugin.CallRecord(kSetBeatInfo, &beat, instance), kSuccess);
    EXPECT_EQ(host_->Frame(instance), kSuccess) << "frame " << i;
  }
  EXPECT_EQ(host_->DeInstantiate(instance), kSuccess);
  EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(beforePlugin_), "");
}

TEST_F(PluginGLTest, TwoInstancesShareProgramsButNotValues) {
  FFInstanceID first = host_->Instantiate();
  ASSERT_NE(first, nullptr);
  // The program count is taken with exactly one instance alive. A second instance must not add to
  // it.
  const size_t programsOfOne = kivtest::GLObjectCensus::Take().Count("program");
  FFInstanceID second = host_->Instantiate();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(kivtest::GLObjectCensus::Take().Count("program"), programsOfOne);

  EXPECT_EQ(host_->Set(first, kHue, 0.25f), kSuccess);
  EXPECT_EQ(host_->Get(first, kHue), 0.25f);
  // The second instance still reports the Hue default of 0.78, so setting 0.25 on the first
  // touched only the first.
  EXPECT_EQ(host_->Get(second, kHue), 0.78f);
  EXPECT_EQ(host_->Frame(first), kSuccess);
  EXPECT_EQ(host_->Frame(second), kSuccess);

  EXPECT_EQ(host_->DeInstantiate(first), kSuccess);
  // The second instance must still draw after the first is destroyed, so the programs they share
  // must outlive either one alone.
  EXPECT_EQ(host_->Frame(second), kSuccess) << "the shared program went with the first instance";
  EXPECT_EQ(host_->DeInstantiate(second), kSuccess);
  EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(beforePlugin_), "");
}

TEST_F(PluginGLTest, FramesWithoutAUsableInputFailAndDrawNothing) {
  FFInstanceID instance = host_->Instantiate();
  ASSERT_NE(instance, nullptr);
  // Each copy of the host's good input record breaks exactly one field. Every case then differs
  // from a good frame in one way only.
  FFGLTextureStruct noTexture = host_->inputRecord;
  noTexture.Handle = 0;
  FFGLTextureStruct noWidth = host_->inputRecord;
  noWidth.Width = 0;
  FFGLTextureStruct noHardwareHeight = host_->inputRecord;
  noHardwareHeight.HardwareHeight = 0;
  FFGLTextureStruct* missingEntry[] = {nullptr};
  FFGLTextureStruct* handleZero[] = {&noTexture};
  FFGLTextureStruct* widthZero[] = {&noWidth};
  FFGLTextureStruct* hardwareZero[] = {&noHardwareHeight};
  const struct {
    const char* name;
    ProcessOpenGLStruct frame;
  } cases[] = {
      {"no inputs", {0, nullptr, 0}},
      {"count without list", {1, nullptr, 0}},
      {"null first entry", {1, missingEntry, 0}},
      {"texture 0", {1, handleZero, 0}},
      {"width 0", {1, widthZero, 0}},
      {"hardware height 0", {1, hardwareZero, 0}},
  };
  // Each case paints the host target to 0.25 first. The failing frame must leave red and alpha at
  // pixel (3, 3) as painted, showing that nothing was drawn.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    host_->ClearHost(0.25f);
    EXPECT_EQ(host_->Frame(instance, &c.frame), kFailure);
    const kivtest::RGBA pixel = host_->target().at(3, 3);
    EXPECT_NEAR(pixel[0], 0.25f, 0.01f) << "the host's picture changed";
    EXPECT_NEAR(pixel[3], 0.25f, 0.01f);
    // The host's bindings are re-applied before the next case, so every case starts from the same
    // default state.
    ffglhost::ApplyDefaultState(host_->bindings);
  }
  // A null frame record must fail like the malformed ones.
  EXPECT_EQ(plugin.CallRecord(kProcessOpenGL, nullptr, instance), kFailure);
  // After six refused frames and a null record, a good frame must still succeed, so failure leaves
  // the instance usable.
  EXPECT_EQ(host_->Frame(instance), kSuccess) << "a good frame after bad ones";
}

// A host may bind its framebuffer for drawing only and read from another
// framebuffer or from none: the draw and the read binding each come back as
// found, on every way a frame takes through the pipeline.
TEST_F(PluginGLTest, FramesHandEachFramebufferBindingBackAsFound) {
  // The host's target texture is attached to a second framebuffer, so a read binding on it names a
  // complete framebuffer that shows the host's picture.
  ffglhost::GLFramebuffer other;  // the host's read framebuffer, onto its own picture
  {
    // The scoped binding is only held for the attachment call and releases at the end of the
    // block.
    ffglhost::ScopedFramebufferBinding bound(other.id());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, host_->target().texture(), 0);
  }
  const struct {
    const char* name;
    GLuint read;
  } reads[] = {{"read binding 0", 0}, {"read binding another framebuffer", other.id()},
               {"read binding joined", host_->framebuffer()}};
  const struct {
    const char* name;
    std::vector<std::pair<const char*, float>> values;
  } ways[] = {
      {"direct", {}},
      {"scaled", {{"Render_Scale", 3.0f}}},  // "50%": off-screen, then the blit
      {"debris", {{"Debris", 1.0f}, {"Material", 1.0f}}},
      {"reveal and relief", {{"Motion_Mode", 1.0f}, {"Studio_3D", 0.7f}}},
  };
  // Each way gets a fresh instance so its parameter settings do not leak into the next way. That
  // gives four ways times three read bindings, twelve frames in all.
  for (const auto& way : ways) {
    FFInstanceID instance = host_->Instantiate();
    ASSERT_NE(instance, nullptr);
    for (const auto& [name, value] : way.values) EXPECT_EQ(host_->Set(instance, ParameterIndex(name), value), kSuccess);
    for (const auto& read : reads) {
      SCOPED_TRACE(std::string(way.name) + ", " + read.name);
      // The entry state is the host's bindings with only the read framebuffer changed. The draw
      // binding stays the host's framebuffer, which is also handed to the plug-in as its target.
      ffglhost::HostBindings entry = host_->bindings;
      entry.readFramebuffer = read.read;
      ffglhost::ApplyDefaultState(entry);
      FFGLTextureStruct* inputs[] = {&host_->inputRecord};
      ProcessOpenGLStruct frame{1, inputs, host_->framebuffer()};
      EXPECT_EQ(plugin.CallRecord(kProcessOpenGL, &frame, instance), kSuccess);
      // The check is against the entry state, not the host's default, so a plug-in that resets the
      // read binding to the host framebuffer fails here.
      EXPECT_EQ(ffglhost::CheckDefaultState(entry), "");
      // The host's own bindings are restored before the next read case.
      ffglhost::ApplyDefaultState(host_->bindings);
    }
    EXPECT_EQ(host_->DeInstantiate(instance), kSuccess);
  }
}

TEST_F(PluginGLTest, ParameterCallsOnAnInstance) {
  FFInstanceID instance = host_->Instantiate();
  ASSERT_NE(instance, nullptr);
  // Render_Scale starts at option 0.
  EXPECT_EQ(host_->Get(instance, kRenderScale), 0.0f);

  // Option lists store the index they are given; beyond the list, below 0 or NaN: 0.
  const struct {
    float set;
    float stored;
  } options[] = {{2.0f, 2.0f},   {3.5f, 3.5f}, {4.0f, 0.0f},     {-1.0f, 0.0f},
                 {-0.25f, 0.0f}, {NAN, 0.0f},  {INFINITY, 0.0f}, {1.0f, 1.0f}};
  // The eight values are set in turn: in range, including a fractional index such as 3.5, they are
  // stored as given. Above the last index 3, below 0, NaN or infinite, they become 0, and the call
  // still reports success. The last entry leaves the option at 1.
  for (const auto& o : options) {
    EXPECT_EQ(host_->Set(instance, kRenderScale, o.set), kSuccess) << o.set;
    EXPECT_EQ(host_->Get(instance, kRenderScale), o.stored) << o.set;
  }

  // Ranged floats store what they are given, out of range included; a value
  // that is not finite is refused and the old value stays.
  EXPECT_EQ(host_->Set(instance, kHue, 7.5f), kSuccess);
  // Hue stores 7.5 although its range ends at 1.
  EXPECT_EQ(host_->Get(instance, kHue), 7.5f);
  EXPECT_EQ(host_->Set(instance, kHue, NAN), kFailure);
  EXPECT_EQ(host_->Set(instance, kHue, -INFINITY), kFailure);
  // The two refused values left the stored 7.5 in place.
  EXPECT_EQ(host_->Get(instance, kHue), 7.5f);

  // Display: "%f" cut to 16 characters.
  const struct {
    float value;
    const char* shown;
  } displays[] = {{0.78f, "0.780000"}, {1e12f, "999999995904.000"}, {-3.5f, "-3.500000"}};
  // Take 1e12f: the nearest float is 999999995904, which "%f" prints as 999999995904.000000. Cut
  // to 16 characters, that gives 999999995904.000.
  for (const auto& d : displays) {
    ASSERT_EQ(host_->Set(instance, kHue, d.value), kSuccess);
    const auto* text =
        static_cast<const char*>(plugin.Call(kGetParameterDisplay, ffglhost::MixedValue(kHue), instance).PointerValue);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, d.shown);
  }

  // Out of range: failure and no change anywhere.
  const uint32_t count = plugin.CallValue(kGetNumParameters);
  EXPECT_EQ(host_->Set(instance, count, 0.5f), kFailure);
  EXPECT_EQ(plugin.CallValue(kGetParameter, count, instance), kFailure);
  EXPECT_EQ(plugin.CallValue(kGetParameterDisplay, count, instance), kFailure);
  EXPECT_EQ(plugin.CallRecord(kSetParameter, nullptr, instance), kFailure);
  // Hue still holds -3.5, the last display case, so none of the refused calls changed it.
  EXPECT_EQ(host_->Get(instance, kHue), -3.5f);

  // Input 0 reports 1. Input 1 is refused because the effect takes one input.
  EXPECT_EQ(plugin.CallValue(kGetInputStatus, 0, instance), 1u);
  EXPECT_EQ(plugin.CallValue(kGetInputStatus, 1, instance), kFailure);
  EXPECT_EQ(host_->Frame(instance), kSuccess);
}

TEST_F(PluginGLTest, HostInformationCalls) {
  FFInstanceID instance = host_->Instantiate();
  ASSERT_NE(instance, nullptr);
  double seconds = 12.5;
  double notANumber = NAN;
  SetBeatInfoStruct beat{140.0f, 0.5f};
  SetBeatInfoStruct badBeat{NAN, 0.5f};
  FFGLViewportStruct viewport{0, 0, 32, 18};
  // The host-info record carries a null second string, and the call is still expected to succeed.
  SetHostInfoStruct host{"strict host", nullptr};
  GetParamEventsStruct events{5, nullptr};
  const struct {
    uint32_t code;
    const void* record;
    uint32_t expected;
  } calls[] = {
      {kSetTime, &seconds, kSuccess},
      {kSetTime, &notANumber, kFailure},
      {kSetTime, nullptr, kFailure},
      {kSetBeatInfo, &beat, kSuccess},
      {kSetBeatInfo, &badBeat, kFailure},
      {kSetBeatInfo, nullptr, kFailure},
      {kResize, &viewport, kSuccess},
      {kResize, nullptr, kFailure},
      {kSetHostInfo, &host, kSuccess},
      {kSetHostInfo, nullptr, kFailure},
      {kGetParameterEvents, &events, kSuccess},
      {kGetParameterEvents, nullptr, kFailure},
  };
  for (const auto& call : calls)
    EXPECT_EQ(plugin.CallRecord(call.code, call.record, instance), call.expected) << "code " << call.code;
  // The plug-in must overwrite the 5 the record started with, reporting that it has no parameter
  // events.
  EXPECT_EQ(events.numEvents, 0u);
  EXPECT_EQ(plugin.CallValue(kSetSampleRate, 48000, instance), kSuccess);
  EXPECT_EQ(plugin.CallValue(kConnect, 0, instance), kSuccess);
  EXPECT_EQ(plugin.CallValue(kDisconnect, 0, instance), kSuccess);
  // This capability is refused on the instance, matching the 0 that kGetPluginCaps gives for it.
  EXPECT_EQ(plugin.CallValue(kEnablePluginCap, kCapTopLeftTextureOrientation, instance), kFailure);
  // The element value is aimed at Render_Scale and refused there. Option values go through
  // kSetParameter, as tested above.
  SetElementValueStruct element{kRenderScale, 1, ffglhost::MixedValue(ffglhost::BitsFromFloat(7.0f))};
  EXPECT_EQ(plugin.CallRecord(kSetElementValue, &element, instance), kFailure);
  EXPECT_EQ(host_->Frame(instance), kSuccess);
}

TEST_F(PluginGLTest, DeInstantiationIsOncePerInstance) {
  FFInstanceID instance = host_->Instantiate();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(host_->DeInstantiate(instance), kSuccess);
  // A second de-instantiation of the same handle must fail, so the plug-in forgets a handle once
  // it is destroyed.
  EXPECT_EQ(host_->DeInstantiate(instance), kFailure);
  // A destroyed handle must not be answered by any later frame either.
  EXPECT_EQ(host_->Frame(instance), kFailure) << "a destroyed instance still answered";
  EXPECT_EQ(host_->DeInstantiate(nullptr), kFailure);
}

TEST_F(PluginGLTest, FailedInstantiationLeavesNothing) {
  // A null instantiation record must fail before the plug-in makes any GL object or changes any
  // binding.
  EXPECT_EQ(plugin.CallRecord(kInstantiateGL, nullptr), kFailure);
  EXPECT_EQ(ffglhost::CheckDefaultState(host_->bindings), "");
  EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(beforePlugin_), "");
}

TEST_F(PluginGLTest, LogCallbackIsNeverCalled) {
  // The counter is static so a captureless lambda can reach it and still convert to the plain
  // function pointer the callback takes. It is reset in case the test runs more than once in a
  // process.
  static int calls = 0;
  calls = 0;
  plugin.setLogCallback()([](char*) { ++calls; });
  FFInstanceID instance = host_->Instantiate();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(host_->Frame(instance), kSuccess);
  // A refused NaN is one of the calls that might be tempted to log. The count must stay 0 through
  // it.
  EXPECT_EQ(host_->Set(instance, kHue, NAN), kFailure);
  EXPECT_EQ(host_->DeInstantiate(instance), kSuccess);
  // The callback is cleared before the check, so the plug-in keeps no pointer to this lambda after
  // the test.
  plugin.setLogCallback()(nullptr);
  EXPECT_EQ(calls, 0);
}

}  // namespace
