// Kiv Lumivane entered with each item of the host's entry state as a careless
// host leaves it, over a multisampled host framebuffer with depth and
// stencil: the default state's picture, and every item handed back as given
// (the strict host throws otherwise). `ffglhost validate` runs every item at
// the default values; here the debris path, whose passes write four draw
// buffers at once and sample the most units, under the items that act on
// draw buffers and units, and under all of them at once.
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "GLTest.h"
#include "host/EntrySlips.h"
#include "host/HostTarget.h"
#include "host/InputTexture.h"
#include "host/ParameterAssignment.h"
#include "host/PluginDescription.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "host/StateGuard.h"
#include "media/PerformerClip.h"
#include "system/HostError.h"
#include "system/Process.h"

namespace {

constexpr int kWidth = 48;
constexpr int kHeight = 27;
constexpr float kTolerance = 2.0f / 255.0f;

// The plug-in loaded once (its program cache then serves every instance),
// a fresh instance for every frame.
class EntryStateGLTest : public kivtest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    ffglhost::SetEnvironmentVariable("FX_DEMO_CLOCK", "1");
    library_.emplace(kivtest::BuildPath("KIV_PLUGIN"));
    target_.emplace(kWidth, kHeight, ffglhost::FramebufferFor(ffglhost::SlipsNamed({"all"})));
    guard_.emplace(target_->bindings(), /*strict=*/true);
    slipper_.emplace(kWidth, kHeight);
    ffglhost::ScopedObserver observing(*library_, *guard_);
    initialisation_.emplace(*library_);
    info_ = ffglhost::ReadPluginDescription(*library_);
    input_.emplace(kWidth, kHeight);
    input_->Upload(ffglhost::PerformerClip(kWidth, kHeight).Frame(20));
  }
  void TearDown() override {
    {
      ffglhost::ScopedObserver observing(*library_, *guard_);
      initialisation_->Release();
    }
    initialisation_.reset();
    input_.reset();
    slipper_.reset();
    guard_.reset();
    target_.reset();
    library_.reset();
    GLTest::TearDown();
  }

  // One frame of a fresh instance with debris on, entered with `slips`.
  std::vector<float> Frame(const std::vector<const ffglhost::EntrySlip*>& slips) {
    ffglhost::SlippingGuard slipping(*guard_, *slipper_, slips);
    slipping.SetInputs({input_->record().Handle});
    ffglhost::ScopedObserver observing(*library_, slipping);
    ffglhost::PluginInstance instance(*library_, target_->viewport());
    for (const char* set : {"Material=Sparks", "Debris=1"})
      instance.SetParameter(ffglhost::ResolveAssignment(info_.parameters, set));
    instance.SetTime(0.7);
    target_->Clear();
    EXPECT_TRUE(instance.ProcessFrame(*input_, target_->framebuffer()).succeeded);
    std::vector<float> pixels = target_->Pixels();
    instance.Release();
    return pixels;
  }

  std::optional<ffglhost::PluginLibrary> library_;
  std::optional<ffglhost::HostTarget> target_;
  std::optional<ffglhost::StateGuard> guard_;
  std::optional<ffglhost::EntrySlipper> slipper_;
  std::optional<ffglhost::LibraryInitialisation> initialisation_;
  ffglhost::PluginDescription info_;
  std::optional<ffglhost::InputTexture> input_;
};

TEST_F(EntryStateGLTest, DebrisDrawsTheDefaultPictureUnderTheItemsAndHandsThemBack) {
  const std::vector<float> expected = Frame({});
  double sum = 0.0;
  for (float v : expected) sum += v;
  ASSERT_GT(sum, 1.0) << "the default state's picture shows something";
  for (const char* items : {"blend", "colour-mask", "sampler-objects", "input-filter", "unpack-buffer", "all"}) {
    SCOPED_TRACE(items);
    std::vector<float> drawn;
    try {
      drawn = Frame(ffglhost::SlipsNamed({items}));
    } catch (const ffglhost::HostError& error) {
      ADD_FAILURE() << error.what();
      continue;
    }
    ASSERT_EQ(drawn.size(), expected.size());
    int differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i) differing += !(std::fabs(drawn[i] - expected[i]) <= kTolerance);
    EXPECT_EQ(differing, 0) << "channels off by more than 2/255";
  }
}

}  // namespace
