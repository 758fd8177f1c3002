// The effect memory over an instance's life: a target that cannot be created
// skips its group for the frame, binds nothing and is tried again the next
// frame; the GL release frees every memory target and the next frame starts
// fresh (refill, cleared state).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GLObjectCensus.h"
#include "MemoryProbe.h"
#include "MemoryTrails.h"

namespace {

using memorytest::FailingTargets;
using memorytest::MemoryProbe;
using pipelinetest::EffectHost;
using pipelinetest::RGBA;

class MemoryLifecycleGLTest : public kivtest::OwnContextGLTest {};

// The main pass shows echoTex0 in r, preTex in g, stateTex in b: with a
// feature's sampler unbound it reads unit 0, the input (0.25 everywhere).
const char* const kAllMemoryBody =
    "vec4 fxPre( vec2 p ) { return vec4( 0.0, 1.0, 0.0, 1.0 ); }\n"
    "vec4 fxState( vec2 p ) { return vec4( 0.0, 0.0, 1.0, 1.0 ); }\n"
    "void main() { vec2 p = i_uv / maxUV;\n"
    "  fragColor = vec4( echoAt( 0, p ).r, preAt( p ).g, stateAt( p ).b, 1.0 ); }\n";

MemoryProbe::Options AllMemory() {
  MemoryProbe::Options options;
  options.body = kAllMemoryBody;
  options.history = 2;
  options.pre = true;
  options.state = true;
  options.stateScale = 0.5f;  // so that the state pair (16 x 8) and the pre target (32 x 16) differ
  return options;
}

TEST_F(MemoryLifecycleGLTest, TargetThatCannotBeCreatedSkipsItsGroupAndIsTriedAgain) {
  const kivfx::PixelSize kEcho{16, 8}, kPre{32, 16}, kState{16, 8};
  const struct {
    const char* name;
    std::function<bool(kivfx::PixelSize, GLenum)> fails;
    bool echo, pre, state;  // which groups still run
  } cases[] = {
      {"echo slots", [&](kivfx::PixelSize s, GLenum f) { return f == GL_RGBA8 && s == kEcho; }, false, true, true},
      {"second echo slot", [made = 0](kivfx::PixelSize, GLenum f) mutable { return f == GL_RGBA8 && ++made == 2; },
       false, true, true},
      {"pre target", [&](kivfx::PixelSize s, GLenum f) { return f == GL_RGBA16F && s == kPre; }, true, false, true},
      {"state pair", [&](kivfx::PixelSize s, GLenum f) { return f == GL_RGBA16F && s == kState; }, true, true, false},
      {"everything", [](kivfx::PixelSize, GLenum) { return true; }, false, false, false},
  };
  auto input = pipelinetest::UniformInput(8, 8, {0.25f, 0.25f, 0.25f, 1.0f});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EffectHost host(std::make_unique<MemoryProbe>(AllMemory()), 32, 16);
    kivfx::EffectMemory& memory = host.as<MemoryProbe>().memory();
    FailingTargets failing(memory);
    failing.fails = c.fails;
    host.SetTime(1.0);
    ASSERT_TRUE(host.Frame(*input)) << "a memory target never fails the frame";
    const kivfx::FrameReport& ran = host.pipeline().lastFrame;
    EXPECT_EQ(ran.echoCaptures, c.echo ? 2 : 0);
    EXPECT_EQ(ran.Ran(kivfx::Pass::Pre), c.pre);
    EXPECT_EQ(ran.stateDraws, c.state ? 1 : 0);
    // One record says what was off, and the list drawn without it is sound.
    EXPECT_EQ(ran.Off(kivfx::Feature::Echo), !c.echo);
    EXPECT_EQ(ran.Off(kivfx::Feature::Pre), !c.pre);
    EXPECT_EQ(ran.Off(kivfx::Feature::State), !c.state);
    EXPECT_TRUE(kivfx::DataFlowFaults(ran.passes).empty()) << kivfx::DescribePasses(ran.passes);
    EXPECT_EQ(memory.EchoSlotSize(), c.echo ? kEcho : kivfx::PixelSize{});
    EXPECT_EQ(memory.PreTargetSize(), c.pre ? kPre : kivfx::PixelSize{});
    EXPECT_EQ(memory.StatePairSize(), c.state ? kState : kivfx::PixelSize{});
    EXPECT_EQ(memory.EchoInputs(1.0).has_value(), c.echo);
    if (!c.echo) {
      EXPECT_FALSE(memory.EchoSlotTarget(0).Exists()) << "a half-made echo history was kept";
    }
    EXPECT_EQ(memory.LastStateTime(), 1.0) << "the state time advances also without the pair";
    const RGBA shown = host.host().at(8, 8);
    EXPECT_NEAR(shown[1], c.pre ? 1.0f : 0.25f, 2.0f / 255.0f) << "preTex";
    EXPECT_NEAR(shown[2], c.state ? 1.0f : 0.25f, 2.0f / 255.0f) << "stateTex";

    failing.active = false;
    host.SetTime(1.02);
    ASSERT_TRUE(host.Frame(*input));
    // What failed is made now: the echoes fill every slot, the state resets;
    // the rest goes on (no capture due yet, a step of 0.02 s).
    EXPECT_EQ(ran.echoCaptures, c.echo ? 0 : 2);
    EXPECT_TRUE(ran.Ran(kivfx::Pass::Pre));
    EXPECT_EQ(ran.stateDraws, 1);
    EXPECT_EQ(ran.featuresOff, 0u) << "a target that could not be made is off for its frame alone";
    EXPECT_NEAR(host.pipeline().memory.Memory().StateDt(), c.state ? 0.02f : 1.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(host.host().at(8, 8)[1], 1.0f, 2.0f / 255.0f);
    EXPECT_NEAR(host.host().at(8, 8)[2], 1.0f, 2.0f / 255.0f);
  }
}

// The example effect with everything on: after the GL release no memory
// target is left and every stored value starts over; the next
// initialisation's first frame refills the echoes and starts a cleared state.
TEST_F(MemoryLifecycleGLTest, ReleaseFreesEveryMemoryTargetAndTheNextFrameStartsFresh) {
  auto input = pipelinetest::MakeInput(24, 16, [](int x, int y) {
    const float a = x > 6 && x < 16 ? 1.0f : 0.0f;
    return RGBA{0.6f * a, 0.5f * a, 0.4f * a, a};
  });
  const kivtest::GLObjectCensus before = kivtest::GLObjectCensus::Take();
  auto host = std::make_unique<EffectHost>(std::make_unique<MemoryTrails>(), 40, 24);
  const kivfx::EffectMemory& memory = host->pipeline().memory.Memory();
  for (int frame = 0; frame < 3; ++frame) {
    host->SetTime(frame * 0.2);
    ASSERT_TRUE(host->Frame(*input));
  }
  ASSERT_EQ(memory.EchoSlotCount(), 4);
  ASSERT_NE(memory.PreTarget(), nullptr);
  ASSERT_NE(memory.StateTarget(), nullptr);
  ASSERT_NE(memory.EchoWriteIndex(), 0);

  host->ReleaseGL();
  EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(before), host->HostObjects())
      << "the GL release left objects behind";
  EXPECT_EQ(memory.EchoSlotSize(), kivfx::PixelSize{});
  EXPECT_EQ(memory.PreTargetSize(), kivfx::PixelSize{});
  EXPECT_EQ(memory.StatePairSize(), kivfx::PixelSize{});
  EXPECT_EQ(memory.EchoWriteIndex(), 0);
  EXPECT_EQ(memory.LastCaptureTime(), -1.0);
  EXPECT_EQ(memory.LastStateTime(), -1.0);

  ASSERT_TRUE(host->InitGL());
  host->SetTime(0.5);  // later than the last capture, within the interval
  ASSERT_TRUE(host->Frame(*input));
  EXPECT_EQ(host->pipeline().lastFrame.echoCaptures, 4) << "a fresh history fills every slot";
  EXPECT_EQ(memory.EchoWriteIndex(), 0);
  EXPECT_NEAR(memory.StateDt(), 1.0f / 60.0f, 1e-6f);
  EXPECT_TRUE(host->pipeline().lastFrame.Ran(kivfx::Pass::Pre));
  host.reset();
  EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(before), "");
}

}  // namespace
