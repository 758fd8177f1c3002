// The plug-in as the preview drives it: values set before the instance exists
// reach it, resets return to the defaults, and a plug-in that refuses to
// instantiate or leaves GL state behind is reported, never thrown; the sound
// reaches an FFT buffer parameter, the sample rate first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "host/AudioFeed.h"
#include "host/DefaultState.h"
#include "GLTest.h"
#include "host/InputTexture.h"
#include "LivePlugin.h"
#include "host/PluginDescription.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"

namespace {

using ffglhost::preview::LivePlugin;

constexpr int kSize = 8;
constexpr size_t kGain = 0, kFadeOut = 1;

std::string Fixture(const std::string& name) {
  return kivtest::BuildPath("KIV_FIXTURE_PLUGINS") + "/fixture_" + name + ".so";
}

class LivePluginGLTest : public kivtest::GLTest {
 protected:
  // The middle pixel's red after one frame of a white input.
  void SetUp() override {
    kivtest::GLTest::SetUp();
    input_ = std::make_unique<ffglhost::InputTexture>(kSize, kSize);
    ffglhost::Image white(kSize, kSize);
    std::fill(white.rgba.begin(), white.rgba.end(), 255);
    input_->Upload(white);
  }
  void TearDown() override {
    input_.reset();
    kivtest::GLTest::TearDown();
  }
  int RedAfterFrame(LivePlugin& plugin) {
    EXPECT_TRUE(plugin.ProcessFrame(*input_, 0.0, 120.0f, 0.0f)) << plugin.failure();
    return plugin.output().Read().pixel(kSize / 2, kSize / 2)[0];
  }

  std::unique_ptr<ffglhost::InputTexture> input_;
};

TEST_F(LivePluginGLTest, ValuesReachTheInstanceAndResetsRestoreDefaults) {
  ffglhost::PluginLibrary library(Fixture("passthrough"));
  ffglhost::LibraryInitialisation initialisation(library);
  const ffglhost::PluginDescription info = ffglhost::ReadPluginDescription(library);
  {
    LivePlugin plugin(library, info, kSize, kSize);
    plugin.SetNumber(kFadeOut, 1.0f);  // before the instance: sent when it is made
    ASSERT_TRUE(plugin.Instantiate()) << plugin.failure();
    EXPECT_EQ(RedAfterFrame(plugin), 0);
    plugin.Reset(kFadeOut);
    EXPECT_EQ(RedAfterFrame(plugin), 255);
    plugin.SetNumber(kGain, 0.5f);
    plugin.SetNumber(kGain, std::nanf(""));  // ignored: never reaches the plug-in
    EXPECT_NEAR(RedAfterFrame(plugin), 128, 1);
    EXPECT_EQ(plugin.values()[kGain].number, 0.5f);
    plugin.ResetAll();
    EXPECT_EQ(plugin.values()[kGain].number, 1.0f);
    EXPECT_EQ(RedAfterFrame(plugin), 255);
    EXPECT_TRUE(plugin.failure().empty());
    EXPECT_TRUE(plugin.stateDifferences().empty());
    EXPECT_GT(plugin.callsChecked(), 8);
  }
  initialisation.Release();
}

TEST_F(LivePluginGLTest, FailuresAndLeftStateAreKeptForThePanel) {
  {
    ffglhost::PluginLibrary library(Fixture("fails_instantiate"));
    ffglhost::LibraryInitialisation initialisation(library);
    const ffglhost::PluginDescription info = ffglhost::ReadPluginDescription(library);
    LivePlugin plugin(library, info, kSize, kSize);
    EXPECT_FALSE(plugin.Instantiate());
    EXPECT_NE(plugin.failure().find("failed to instantiate at 8x8"), std::string::npos) << plugin.failure();
    EXPECT_FALSE(plugin.ProcessFrame(*input_, 0.0, 120.0f, 0.0f));  // no instance: nothing drawn, nothing thrown
    plugin.SetNumber(kGain, 0.5f);
    EXPECT_FALSE(plugin.instantiated());
  }
  for (const char* name : {"leaves_blend", "leaves_texture", "raises_gl_error"}) {
    SCOPED_TRACE(name);
    ffglhost::PluginLibrary library(Fixture(name));
    ffglhost::LibraryInitialisation initialisation(library);
    const ffglhost::PluginDescription info = ffglhost::ReadPluginDescription(library);
    LivePlugin plugin(library, info, kSize, kSize);
    ASSERT_TRUE(plugin.Instantiate()) << plugin.failure();
    for (int frame = 0; frame < 3; ++frame) {
      RedAfterFrame(plugin);
      EXPECT_EQ(ffglhost::CheckDefaultState(plugin.output().bindings()), "");  // restored after each call
    }
    ASSERT_EQ(plugin.stateDifferences().size(), 1u);  // each difference once
    EXPECT_NE(plugin.stateDifferences()[0].find("(after process frame (code 17), frame 1)"), std::string::npos)
        << plugin.stateDifferences()[0];
  }
}

// The fixture draws its 16 FFT elements as bars, two columns each: the test
// tone (1 kHz at half of full scale) lights element 0 to half the height, in
// every instance the preview makes, each told the sample rate first.
TEST_F(LivePluginGLTest, TheSoundReachesFftBufferParameters) {
  constexpr int kWidth = 32, kHeight = 16;
  ffglhost::PluginLibrary library(Fixture("fft_bars"));
  ffglhost::LibraryInitialisation initialisation(library);
  const ffglhost::PluginDescription info = ffglhost::ReadPluginDescription(library);
  using SampleRate = uint32_t (*)();
  const auto sampleRate = reinterpret_cast<SampleRate>(library.FindSymbol("FixtureLastSampleRate"));
  ASSERT_NE(sampleRate, nullptr);
  {
    LivePlugin plugin(library, info, kWidth, kHeight);
    plugin.SetSound(ffglhost::LoadSound(""));
    for (int instance = 0; instance < 2; ++instance) {
      SCOPED_TRACE(instance);
      ASSERT_TRUE(plugin.Instantiate()) << plugin.failure();
      EXPECT_EQ(sampleRate(), 0u);  // a new instance has been told nothing yet
      ASSERT_TRUE(plugin.ProcessFrame(*input_, 0.5, 120.0f, 0.0f)) << plugin.failure();
      EXPECT_EQ(sampleRate(), ffglhost::kTestToneSampleRate);
      const ffglhost::Image picture = plugin.output().Read();
      for (int x : {0, 1, 2, 31}) {
        int lit = 0;
        for (int y = 0; y < kHeight; ++y) lit += picture.pixel(x, y)[0] > 128 ? 1 : 0;
        EXPECT_EQ(lit, x < 2 ? kHeight / 2 : 0) << "column " << x;
      }
    }
    EXPECT_TRUE(plugin.stateDifferences().empty()) << plugin.stateDifferences()[0];
  }
  initialisation.Release();
}

}  // namespace
