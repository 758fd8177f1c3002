// Motion, reveal and body physics in the pipeline: their histories start at
// rest, the reveal keeps the effect on moving parts only, and big outputs
// low-pass the inertia once at field size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "EffectHost.h"
#include "media/Image.h"
#include "StrictHost.h"

namespace {

using pipelinetest::AllTexels;
using pipelinetest::EffectHost;
using pipelinetest::RGBA;

class MotionPhysicsGLTest : public kivtest::GLTest {};

float MaxAbs(const ffglex::FFGLFBO& target, int firstChannel, int channels) {
  float largest = 0.0f;
  const std::vector<float> texels = pipelinetest::ReadTarget(target);
  for (size_t i = 0; i < texels.size(); i += 4)
    for (int c = firstChannel; c < firstChannel + channels; ++c) largest = std::max(largest, std::fabs(texels[i + c]));
  return largest;
}

// A person-shaped edge that moves right by 6 of 64 pixels per frame: the
// motion, the reveal and the optical flow all see it from the third frame on.
TEST_F(MotionPhysicsGLTest, FirstTwoFramesAreAtRest) {
  EffectHost host(64, 16);
  host.Set("Motion_Mode", 1.0f);
  const kivfx::PipelineState& pipeline = host.pipeline();
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    const int edge = 16 + 6 * frame;
    auto input = pipelinetest::MakeInput(64, 16, [edge](int x, int) {
      return x < edge ? RGBA{0.8f, 0.8f, 0.8f, 1.0f} : RGBA{0, 0, 0, 0};
    });
    host.SetTime(frame / 60.0);
    ASSERT_TRUE(host.Frame(*input));
    ASSERT_TRUE(pipeline.lastFrame.Ran(kivfx::Pass::Motion));
    ASSERT_TRUE(pipeline.lastFrame.Ran(kivfx::Pass::Reveal));
    const kivfx::PhysicsPairs& physics = pipeline.fields.Targets().physics;
    if (frame < 2) {
      EXPECT_TRUE(AllTexels(pipeline.fields.Targets().motionField.Newest(), [](const RGBA& t) {
        return t[0] == 0 && t[1] == 0;
      })) << "motion in a cold frame";
      EXPECT_TRUE(AllTexels(physics.NewestPhysics(), [](const RGBA& t) {
        return t == RGBA{0, 0, 0, 0};
      })) << "the body moved in a cold frame";
      EXPECT_EQ(MaxAbs(physics.NewestSpring(), 0, 2), 0.0f) << "the spring moved in a cold frame";
      EXPECT_TRUE(AllTexels(pipeline.stab.Targets().reveal.Newest(), [](const RGBA& t) {
        return t[0] == 0 && t[1] == 0;
      })) << "reveal in a cold frame";
    } else {
      EXPECT_GT(MaxAbs(pipeline.fields.Targets().motionField.Newest(), 1, 1), 0.5f) << "no raw motion once warm";
      EXPECT_GT(MaxAbs(physics.NewestPhysics(), 0, 2), 0.05f) << "no body velocity once warm";
      EXPECT_GT(MaxAbs(pipeline.stab.Targets().reveal.Newest(), 1, 1), 0.5f) << "no reveal once warm";
    }
  }
}

// `Inertia` outside its range 0..2: the main program, the physics and the
// debris all take the one value clamped into the range, so the picture and
// the pieces agree, and a host's 5 draws what 2 draws.
TEST_F(MotionPhysicsGLTest, InertiaOutOfRangeDrawsAsTheNearestValueInRange) {
  const auto picture = [](float inertia) {
    EffectHost host(64, 16);
    host.Set("Inertia", inertia);
    host.Set("Material", 3.0f);  // "Solid": the debris passes draw the output
    host.Set("Debris", 1.0f);
    for (int frame = 0; frame < 4; ++frame) {
      const int edge = 16 + 6 * frame;
      auto input = pipelinetest::MakeInput(64, 16, [edge](int x, int) {
        return x < edge ? RGBA{0.8f, 0.8f, 0.8f, 1.0f} : RGBA{0, 0, 0, 0};
      });
      host.SetTime(frame / 60.0);
      EXPECT_TRUE(host.Frame(*input));
    }
    EXPECT_EQ(host.pipeline().lastFrame.MainCase(), kivfx::MainPassCase::Debris);
    return host.host().read();
  };
  const std::vector<float> atTwo = picture(2.0f);
  ASSERT_NE(atTwo, picture(1.0f)) << "the scene does not show the inertia";
  const struct { float outside, inside; } cases[] = {{5.0f, 2.0f}, {1e30f, 2.0f}, {-1.0f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outside);
    EXPECT_TRUE(picture(c.outside) == (c.inside == 2.0f ? atTwo : picture(c.inside)));
  }
}

TEST_F(MotionPhysicsGLTest, FrameStepFollowsTheHostClock) {
  EffectHost host(32, 16);
  auto input = pipelinetest::UniformInput(16, 8, {0.5f, 0.5f, 0.5f, 1.0f});
  const struct {
    double time;
    float step;
  } frames[] = {{5.0, 1 / 60.0f}, {5.0 + 1 / 30.0, 1 / 30.0f}, {7.0, 1 / 15.0f}, {7.0, 1 / 60.0f},
                {6.0, 1 / 60.0f}, {6.001, 1 / 240.0f}};
  auto& effect = host.as<pipelinetest::TestEffect>();
  for (const auto& f : frames) {
    SCOPED_TRACE(f.time);
    host.SetTime(f.time);
    ASSERT_TRUE(host.Frame(*input));
    EXPECT_NEAR(effect.FrameStepSeconds(), f.step, 1e-6f);
  }
  // New field targets forget the previous time: the first step is 1/60 again.
  host.Resize(48, 16);
  host.SetTime(9.0);
  ASSERT_TRUE(host.Frame(*input));
  EXPECT_NEAR(effect.FrameStepSeconds(), 1 / 60.0f, 1e-6f);
}

// A host viewport larger than its framebuffer costs nothing to draw but makes
// the render size big: 2100 x 2000 is above 4,000,000 pixels.
TEST_F(MotionPhysicsGLTest, BigOutputsLowPassTheInertiaAtFieldSize) {
  auto input = pipelinetest::UniformInput(16, 16, {0.5f, 0.5f, 0.5f, 1.0f});
  const struct {
    const char* name;
    float renderScale, inertia;
    bool lowPass;
  } cases[] = {
      {"big output", 1.0f, 1.0f, true},
      {"Inertia 0", 1.0f, 0.0f, false},
      {"scaled below 4,000,000", 2.0f, 1.0f, false},  // 1575 x 1500
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EffectHost host(16, 16);
    host.SetHostViewport(0, 0, 2100, 2000);
    host.Set("Render_Scale", c.renderScale);
    host.Set("Inertia", c.inertia);
    ASSERT_TRUE(host.Frame(*input));
    const kivfx::PipelineState& pipeline = host.pipeline();
    EXPECT_EQ(pipeline.lastFrame.Ran(kivfx::Pass::InertiaLowPass), c.lowPass);
    ASSERT_TRUE(pipeline.fields.Targets().inertia.Exists());
    if (c.lowPass) {
      EXPECT_TRUE(AllTexels(pipeline.fields.Targets().inertia, [](const RGBA& t) {
        return t == RGBA{0, 0, 0, 1};
      })) << "a body at rest has no displacement";
    }
  }
}

// "Kiv Lumivane" with Motion_Mode "Motion": a bright square moves over a still
// grey picture; the still part shows the untouched input, the moving part the
// effect. With "No Motion" the effect covers everything.
TEST_F(MotionPhysicsGLTest, LumivaneRevealsTheEffectWhereTheBodyMoves) {
  constexpr int kW = 64, kH = 36;
  auto frameWithSquareAt = [](int left) {
    ffglhost::Image image(kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint8_t grey = x >= left && x < left + 10 && y >= 13 && y < 23 ? 230 : 100;
        uint8_t* p = image.pixel(x, y);
        p[0] = p[1] = p[2] = grey;
        p[3] = 255;
      }
    return image;
  };
  const int kFrames = 5, kStep = 4, kFirst = 36;
  for (const char* mode : {"Motion", "No Motion"}) {
    SCOPED_TRACE(mode);
    kivtest::StrictHost host(kW, kH);
    host.Set(std::string("Motion_Mode=") + mode);
    ffglhost::Image input;
    for (int frame = 0; frame < kFrames; ++frame) {
      input = frameWithSquareAt(kFirst + kStep * frame);
      ASSERT_TRUE(host.Process(input, 1.0 + frame / 30.0));
    }
    const ffglhost::Image output = host.output();
    int stillChanged = 0;
    double movingDifference = 0.0;
    int movingPixels = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        int difference = 0;
        for (int c = 0; c < 4; ++c)
          difference = std::max(difference, std::abs(int(input.pixel(x, y)[c]) - int(output.pixel(x, y)[c])));
        if (x < kFirst - 10) stillChanged += difference > 2;
        const int last = kFirst + kStep * (kFrames - 1);
        if (x >= last && x < last + 10 && y >= 13 && y < 23) {
          movingDifference += difference;
          ++movingPixels;
        }
      }
    EXPECT_GT(movingDifference / movingPixels, 8.0) << "the moving square lost the effect";
    if (std::string(mode) == "Motion") {
      EXPECT_EQ(stillChanged, 0) << "still pixels do not show the untouched input";
    } else {
      EXPECT_GT(stillChanged, (kFirst - 10) * kH / 2) << "without the reveal the effect should cover the still part";
    }
  }
}

}  // namespace
