// The effect memory in the frame pipeline: the echo ring and what echoTex0..3
// show, the state passes' reset rules, steps and iterations, the pre-pass at
// its size, each read back from the targets and through the main pass.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "MemoryProbe.h"

namespace {

using memorytest::MemoryProbe;
using pipelinetest::EffectHost;
using pipelinetest::RGBA;

class EffectMemoryGLTest : public kivtest::GLTest {};

constexpr float k8Bit = 1.5f / 255.0f;

// echoTex0..3 (red of the captured input) in r, g, b, a.
const char* const kEchoBody =
    "void main() { vec2 p = i_uv / maxUV;\n"
    "  fragColor = vec4( echoAt( 0, p ).r, echoAt( 1, p ).r, echoAt( 2, p ).r, echoAt( 3, p ).r ); }\n";

// Each frame shows a new grey; the main pass shows which frame each echoTex
// holds, EchoInputs the ages. Interval 0.1 s (no Delay parameter).
TEST_F(EffectMemoryGLTest, EchoRingCapturesAtTheIntervalAndRefillsAfterAPauseOrABackwardsStep) {
  MemoryProbe::Options options;
  options.body = kEchoBody;
  options.history = 3;
  EffectHost host(std::make_unique<MemoryProbe>(options), 32, 16);
  MemoryProbe& probe = host.as<MemoryProbe>();
  const struct {
    const char* name;
    double time;
    float grey;
    int captures;
    float shown[4];  // grey of echoTex0..3
    float ages[4];
  } frames[] = {
      {"first frame fills every slot", 0.0, 0.1f, 3, {0.1f, 0.1f, 0.1f, 0.1f}, {0, 0, 0, 0}},
      {"interval not over", 0.05, 0.2f, 0, {0.1f, 0.1f, 0.1f, 0.1f}, {0.05f, 0.05f, 0.05f, 0.05f}},
      {"one slot", 0.12, 0.3f, 1, {0.3f, 0.1f, 0.1f, 0.1f}, {0, 0.12f, 0.12f, 0.12f}},
      {"the next slot", 0.25, 0.4f, 1, {0.4f, 0.3f, 0.1f, 0.1f}, {0, 0.13f, 0.25f, 0.25f}},
      {"frozen clock", 0.25, 0.5f, 0, {0.4f, 0.3f, 0.1f, 0.1f}, {0, 0.13f, 0.25f, 0.25f}},
      {"ring wraps", 0.4, 0.6f, 1, {0.6f, 0.4f, 0.3f, 0.3f}, {0, 0.15f, 0.28f, 0.28f}},
      {"2 s later: refill", 2.4, 0.7f, 3, {0.7f, 0.7f, 0.7f, 0.7f}, {0, 0, 0, 0}},
      {"backwards: refill", 2.3, 0.8f, 3, {0.8f, 0.8f, 0.8f, 0.8f}, {0, 0, 0, 0}},
  };
  for (const auto& f : frames) {
    SCOPED_TRACE(f.name);
    auto input = pipelinetest::UniformInput(16, 16, {f.grey, f.grey, f.grey, 1.0f});
    host.SetTime(f.time);
    ASSERT_TRUE(host.Frame(*input));
    EXPECT_EQ(host.pipeline().lastFrame.echoCaptures, f.captures);
    const RGBA shown = host.host().at(20, 8);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(shown[i], f.shown[i], k8Bit) << "echoTex" << i;
    const auto binding = probe.memory().EchoInputs(f.time);
    ASSERT_TRUE(binding.has_value());
    EXPECT_EQ(binding->count, 3);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(binding->ages[i], f.ages[i], 1e-5f) << "age " << i;
  }
  EXPECT_EQ(probe.memory().EchoSlotSize(), (kivfx::PixelSize{16, 8}));
}

// "Delay" 0.01 waits 0.02 s between captures.
TEST_F(EffectMemoryGLTest, DelayBelowTheMinimumWaitsTwentyMilliseconds) {
  MemoryProbe::Options options;
  options.body = kEchoBody;
  options.history = 2;
  options.delay = true;
  EffectHost host(std::make_unique<MemoryProbe>(options), 16, 16);
  host.Set("Delay", 0.01f);
  auto input = pipelinetest::UniformInput(8, 8, {0.5f, 0.5f, 0.5f, 1.0f});
  const struct {
    double time;
    int captures;
  } frames[] = {{1.0, 2}, {1.015, 0}, {1.019, 0}, {1.021, 1}, {1.035, 0}, {1.045, 1}};
  for (const auto& f : frames) {
    host.SetTime(f.time);
    ASSERT_TRUE(host.Frame(*input));
    EXPECT_EQ(host.pipeline().lastFrame.echoCaptures, f.captures) << "at " << f.time;
  }
}

// Every state pass adds 1 to r (read per texel) and writes stateIter to g and
// stateDt * 60 to b; the main pass shows r / 8.
const char* const kCountingStateBody =
    "vec4 fxState( vec2 p ) { return vec4( stateCell( p ).r + 1.0, float( stateIter ), stateDt * 60.0, 1.0 ); }\n"
    "void main() { fragColor = vec4( stateCell( i_uv / maxUV ).r / 8.0, 0.0, 0.0, 1.0 ); }\n";

TEST_F(EffectMemoryGLTest, StateStartsClearedCarriesOverAndResets) {
  MemoryProbe::Options options;
  options.body = kCountingStateBody;
  options.state = true;
  EffectHost host(std::make_unique<MemoryProbe>(options), 32, 32);
  MemoryProbe& probe = host.as<MemoryProbe>();
  auto input = pipelinetest::UniformInput(8, 8, {0.9f, 0.9f, 0.9f, 1.0f});  // what an unbound stateTex shows
  const struct {
    const char* name;
    double time;
    int viewport;  // square host viewport
    float count;
    float dt;
  } frames[] = {
      {"starts cleared", 1.0, 32, 1, 1 / 60.0f},       {"carries over", 1.02, 32, 2, 0.02f},
      {"frozen clock", 1.02, 32, 3, 1 / 240.0f},       {"long frame clamped", 1.12, 32, 4, 1 / 15.0f},
      {"pause over 1 s resets", 2.5, 32, 1, 1 / 60.0f}, {"backwards resets", 2.4, 32, 1, 1 / 60.0f},
      {"size change resets", 2.45, 24, 1, 1 / 60.0f},   {"carries over again", 2.5, 24, 2, 0.05f},
  };
  for (const auto& f : frames) {
    SCOPED_TRACE(f.name);
    host.SetHostViewport(0, 0, f.viewport, f.viewport);
    host.SetTime(f.time);
    ASSERT_TRUE(host.Frame(*input));
    EXPECT_EQ(host.pipeline().lastFrame.stateDraws, 1);
    EXPECT_NEAR(probe.memory().StateDt(), f.dt, 1e-6f);
    const ffglex::FFGLFBO* state = probe.memory().StateTarget();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetWidth(), f.viewport);
    const RGBA texel = pipelinetest::TargetTexel(*state, f.viewport - 1, 0);
    EXPECT_FLOAT_EQ(texel[0], f.count);
    EXPECT_NEAR(texel[2], f.dt * 60.0f, 1e-3f);
    EXPECT_NEAR(host.host().at(f.viewport / 2, f.viewport / 2)[0], f.count / 8.0f, k8Bit) << "the main pass";
  }
}

// Three draws per frame, each reading the one before; the main pass reads the third.
TEST_F(EffectMemoryGLTest, StateIterationsDrawInTurnAndTheMainPassReadsTheLast) {
  MemoryProbe::Options options;
  options.body = kCountingStateBody;
  options.state = true;
  options.stateIterations = 3;
  EffectHost host(std::make_unique<MemoryProbe>(options), 16, 16);
  MemoryProbe& probe = host.as<MemoryProbe>();
  auto input = pipelinetest::UniformInput(8, 8, {0.9f, 0.9f, 0.9f, 1.0f});
  for (int frame = 1; frame <= 2; ++frame) {
    SCOPED_TRACE(frame);
    const int indexBefore = probe.memory().StatePair().Index();
    host.SetTime(frame * 0.02);
    ASSERT_TRUE(host.Frame(*input));
    EXPECT_EQ(host.pipeline().lastFrame.stateDraws, 3);
    EXPECT_NE(probe.memory().StatePair().Index(), indexBefore) << "three flips";
    const RGBA texel = pipelinetest::TargetTexel(*probe.memory().StateTarget(), 3, 3);
    EXPECT_FLOAT_EQ(texel[0], 3.0f * frame);
    EXPECT_FLOAT_EQ(texel[1], 2.0f) << "stateIter of the last draw";
    EXPECT_NEAR(host.host().at(8, 8)[0], 3.0f * frame / 8.0f, k8Bit);
  }
}

// The pre-pass writes p.x, beatClock / 4, resolution.x / 256 and preTexel.x *
// 16; the main pass shows preAt.
const char* const kPreBody =
    "vec4 fxPre( vec2 p ) { return vec4( p.x, beatClock / 4.0, resolution.x / 256.0, preTexel.x * 16.0 ); }\n"
    "void main() { fragColor = preAt( i_uv / maxUV ); }\n";

TEST_F(EffectMemoryGLTest, PrePassDrawsOncePerFrameAtItsSizeAndIsBoundAsPreTex) {
  MemoryProbe::Options options;
  options.body = kPreBody;
  options.pre = true;
  const struct {
    const char* name;
    float renderScale;  // Render_Scale option
    kivfx::PixelSize pre;
  } cases[] = {{"full", 1.0f, {64, 32}}, {"50%", 3.0f, {32, 16}}};
  auto input = pipelinetest::UniformInput(8, 8, {0.9f, 0.9f, 0.9f, 1.0f});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EffectHost host(std::make_unique<MemoryProbe>(options), 64, 32);
    MemoryProbe& probe = host.as<MemoryProbe>();
    host.Set("Render_Scale", c.renderScale);
    // The bar wraps between the frames: the main pass counts it, the
    // pre-pass reads the counter without counting.
    const float phases[] = {0.9f, 0.1f};
    for (float phase : phases) {
      host.SetBarPhase(phase);
      ASSERT_TRUE(host.Frame(*input));
      EXPECT_TRUE(host.pipeline().lastFrame.Ran(kivfx::Pass::Pre));
    }
    EXPECT_EQ(probe.barCounter(), 1.0f);
    ASSERT_NE(probe.memory().PreTarget(), nullptr);
    EXPECT_EQ(probe.memory().PreTargetSize(), c.pre);
    EXPECT_EQ(probe.memory().PreTarget()->GetInternalFormat(), static_cast<GLenum>(GL_RGBA16F));
    const RGBA pre = pipelinetest::TargetTexel(*probe.memory().PreTarget(), c.pre.width / 2, 0);
    EXPECT_NEAR(pre[1], 0.1f / 4.0f, 1e-3f) << "beatClock before this frame's bar was counted";
    EXPECT_NEAR(pre[2], c.pre.width / 256.0f, 1e-3f) << "resolution is the render size";
    EXPECT_NEAR(pre[3], 16.0f / c.pre.width, 1e-3f) << "preTexel";
    const RGBA shown = host.host().at(48, 16);
    EXPECT_NEAR(shown[0], 48.5f / 64.0f, 2.0f / 64.0f) << "preTex in the main pass";
    EXPECT_NEAR(shown[3], 16.0f / c.pre.width, 2.0f / 255.0f);
  }
}

}  // namespace
