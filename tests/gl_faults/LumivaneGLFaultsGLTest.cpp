// Kiv Lumivane when the GL driver says no. The test program stands between
// the plug-in and GL (GLFaults.h: it exports the GL entry points the plug-in
// binds to) and makes one kind of step fail in one frame, or at
// instantiation. Every call is checked by the strict host: no GL error left,
// the state handed back. Each case holds the outcome the failure rules give
// (the frame fails, or the frame is drawn without the feature, or the
// instantiation fails), that nothing is left after the GL release, and that
// once the driver succeeds again the plug-in draws what an instance that
// never saw a fault draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/GLFaults.h"
#include "GLTest.h"
#include "system/HostError.h"
#include "host/ObjectCensus.h"
#include "media/PerformerClip.h"
#include "StrictHost.h"

namespace {

using ffglhost::Bit;
using ffglhost::GLFault;

constexpr int kWidth = 48;
constexpr int kHeight = 27;
constexpr int kWarmFrames = 2;
constexpr int kRecoveryFrames = 4;
constexpr int kTolerance = 2;  // of 255, per channel

enum class Outcome {
  FrameFails,        // FF_FAIL, nothing drawn; the next frame tries again
  FrameDrawn,        // the frame is drawn without what failed
  InstantiateFails,  // FF_FAIL from instantiate, nothing left
};

struct FaultCase {
  const char* step;                   // the step that fails, as the test is named
  std::vector<std::string> settings;  // before the first frame
  // Made right before the faulty frame, so that it makes GL objects anew;
  // empty: the faulty frame is the first (the field targets are made there).
  std::string change;
  bool newInputSize;  // the faulty frame's input has another size (the "stab" group's targets)
  unsigned faults;
  Outcome outcome;
  // Whether the recovered picture is compared: a debris program that failed
  // to compile keeps debris off until the GL release.
  bool recovers;
  // An input no larger than the render size, so that the stabilised input
  // keeps its size when the render scale changes and the scale target is
  // the only target the faulty frame makes (were the stabilised input pair
  // made anew and refused too, the "stab" group would be skipped for that
  // frame and the mask field would keep one more frame of the unstabilised
  // input: the pictures would rightly run a frame behind). And a performer
  // who moves between the warm frames and the faulty frame, so that the
  // histories are still settling then and one that skips or repeats a frame
  // shows.
  bool settlingSmallInput = false;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.step; }

// The plan is armed for one call into the plug-in.
class Armed {
 public:
  explicit Armed(unsigned faults) { ffglhost::ArmGLFaults({faults, 1, 0.0, 1}); }
  ~Armed() { ffglhost::DisarmGLFaults(); }
};

int MostDifferent(const ffglhost::Image& a, const ffglhost::Image& b) {
  int most = 0;
  for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
    most = std::max(most, std::abs(a.rgba[i] - b.rgba[i]));
  return most;
}

class LumivaneGLFaultsGLTest : public kivtest::GLTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  void SetUp() override {
    kivtest::GLTest::SetUp();
    // Pictures follow the host time alone, so two instances draw alike.
    setenv("FX_DEMO_CLOCK", "1", 1);
    ASSERT_TRUE(ffglhost::GLFaultsAvailable()) << "the test program must export its GL wrappers";
  }
  ffglhost::PerformerClip clip_{kWidth, kHeight};
  ffglhost::PerformerClip otherSize_{40, 24};
  ffglhost::PerformerClip small_{24, 16};  // the render size of kWidth x kHeight at 50%
};

// Frames 0..: warm frames, the faulty frame, recovery frames; with `faults`
// 0 nothing fails (the reference). Returns the last picture.
ffglhost::Image RunFrames(const FaultCase& c, unsigned faults, const ffglhost::PerformerClip& clip,
                          const ffglhost::PerformerClip& otherSize) {
  kivtest::StrictHost host(kWidth, kHeight);
  for (const std::string& setting : c.settings) host.Set(setting);
  const ffglhost::Image input = clip.Frame(12);
  const ffglhost::Image warm = c.settlingSmallInput ? clip.Frame(0) : input;
  int frame = 0;
  if (!c.change.empty() || c.newInputSize) {
    for (; frame < kWarmFrames; ++frame) EXPECT_TRUE(host.Process(warm, frame / 30.0));
    if (!c.change.empty()) host.Set(c.change);
  }
  host.PrepareFrame(c.newInputSize ? otherSize.Frame(12) : input, frame / 30.0);
  bool drawn;
  {
    Armed armed(faults);  // the plug-in's call alone: the host's own uploads never fail
    drawn = host.ProcessPrepared();
  }
  ++frame;
  if (faults) {
    EXPECT_EQ(drawn, c.outcome == Outcome::FrameDrawn) << "the frame with " << c.step << " failing";
    EXPECT_GT(ffglhost::CurrentGLFaultTally().Failed(), 0) << "no call failed: the case misses its step";
    if (c.settlingSmallInput) EXPECT_EQ(ffglhost::CurrentGLFaultTally().Failed(), 1) << "not the scale target alone";
  }
  for (int i = 0; i < kRecoveryFrames; ++i, ++frame)
    EXPECT_TRUE(host.Process(input, frame / 30.0)) << "recovery frame " << i + 1;
  return host.output();
}

TEST_P(LumivaneGLFaultsGLTest, FailingStepGetsItsOutcomeAndTheDriverBackGivesTheSamePicture) {
  const FaultCase& c = GetParam();
  const ffglhost::ObjectCensus before = ffglhost::ObjectCensus::Take();
  if (c.outcome == Outcome::InstantiateFails) {
    Armed armed(c.faults);
    try {
      kivtest::StrictHost host(kWidth, kHeight);
      ADD_FAILURE() << "instantiated with " << c.step << " failing";
    } catch (const ffglhost::HostError& error) {
      EXPECT_EQ(std::string(error.what()).find("GL state differs"), std::string::npos) << error.what();
    }
    EXPECT_GT(ffglhost::CurrentGLFaultTally().Failed(), 0);
  } else {
    const ffglhost::PerformerClip& clip = c.settlingSmallInput ? small_ : clip_;
    const ffglhost::Image recovered = RunFrames(c, c.faults, clip, otherSize_);
    const std::string left = ffglhost::ObjectCensus::Take().NewSince(before);
    EXPECT_EQ(left, "") << "left after the GL release";
    const ffglhost::Image reference = RunFrames(c, 0, clip, otherSize_);
    if (c.recovers) EXPECT_LE(MostDifferent(recovered, reference), kTolerance);
  }
  EXPECT_EQ(ffglhost::ObjectCensus::Take().NewSince(before), "") << "left after the GL release";
}

constexpr unsigned kOutOfMemory = Bit(GLFault::TextureStorage);
constexpr unsigned kIncomplete = Bit(GLFault::FramebufferStatus);

INSTANTIATE_TEST_SUITE_P(
    FailingSteps, LumivaneGLFaultsGLTest,
    ::testing::Values(
        // The field targets: the frame fails and draws nothing.
        FaultCase{"field targets out of memory", {}, "", false, kOutOfMemory, Outcome::FrameFails, true},
        FaultCase{"field targets incomplete", {}, "", false, kIncomplete, Outcome::FrameFails, true},
        // The "stab" group's targets (made anew for an input of another size): skipped for the frame.
        FaultCase{"stab targets out of memory", {}, "", true, kOutOfMemory, Outcome::FrameDrawn, true},
        FaultCase{"stab targets incomplete", {}, "", true, kIncomplete, Outcome::FrameDrawn, true},
        // The scale target from the pool: the main pass draws at full size,
        // and the next frames are drawn scaled as if nothing had failed.
        FaultCase{
            "scale target out of memory", {}, "Render Scale=50%", false, kOutOfMemory, Outcome::FrameDrawn, true, true},
        FaultCase{
            "scale target incomplete", {}, "Render Scale=50%", false, kIncomplete, Outcome::FrameDrawn, true, true},
        // The effect target and the debris textures: that frame has no debris.
        FaultCase{"effect and debris targets out of memory",
                  {"Debris=1"},
                  "Material=Auto",
                  false,
                  kOutOfMemory,
                  Outcome::FrameDrawn,
                  true},
        FaultCase{"effect and debris targets incomplete",
                  {"Debris=1"},
                  "Material=Auto",
                  false,
                  kIncomplete,
                  Outcome::FrameDrawn,
                  true},
        // A debris program that does not compile: debris stays off until the GL release.
        FaultCase{"debris program compile",
                  {"Debris=1"},
                  "Material=Auto",
                  false,
                  Bit(GLFault::ShaderCompile),
                  Outcome::FrameDrawn,
                  false},
        // The programs made at instantiation: it fails and leaves nothing.
        FaultCase{"program compile at instantiation",
                  {},
                  "",
                  false,
                  Bit(GLFault::ShaderCompile),
                  Outcome::InstantiateFails,
                  false},
        FaultCase{"program link at instantiation",
                  {},
                  "",
                  false,
                  Bit(GLFault::ProgramLink),
                  Outcome::InstantiateFails,
                  false}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
      std::string name;
      for (const char* c = info.param.step; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

}  // namespace
