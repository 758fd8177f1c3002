// The body physics passes (optical flow and inertial spring) and the inertia
// low-pass of the displacement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "GLTest.h"
#include "PassRun.h"
#include "framework/passes/PassTexts.h"

namespace {

using kivtest::ProbeTarget;
using kivtest::ProbeTexture;
using passtest::ExpectNear;
using passtest::Input;
using passtest::RGBA;

constexpr float kStep = 1.0f / 60.0f;

// The physics program writes the spring picture to location 0 and the physics
// picture to location 1, both in one draw.
using PhysicsOutputs = passtest::ProbeTargetPair;
const ProbeTarget& Spring(const PhysicsOutputs& out) { return out.location0; }
const ProbeTarget& Physics(const PhysicsOutputs& out) { return out.location1; }

// A soft edge of the person: the mask field's soft channel g (and, like a
// bright body, its luma a) rise linearly from 0 to 1 over 0.25 uv along one
// axis, starting at `start`.
float Ramp(float position, float start) { return std::clamp((position - start) / 0.25f, 0.0f, 1.0f); }

std::vector<float> EdgeField(int width, int height, bool alongX, float start) {
  return passtest::Generate(width, height, [&](int x, int y) {
    const float position = alongX ? (x + 0.5f) / width : (y + 0.5f) / height;
    const float v = Ramp(position, start);
    return RGBA{v, v, v, v};
  });
}

// A spring picture holding `previousField` (its g and a) as the previous frame's signal.
std::vector<float> SpringOf(const std::vector<float>& previousField, float springVx, float springVy) {
  std::vector<float> spring(previousField.size());
  for (size_t i = 0; i < spring.size(); i += 4) {
    spring[i] = springVx;
    spring[i + 1] = springVy;
    spring[i + 2] = previousField[i + 1];
    spring[i + 3] = previousField[i + 3];
  }
  return spring;
}

class PhysicsPassGLTest : public passtest::PassGLTest {
 protected:
  PhysicsPassGLTest() : PassGLTest(kPhysFS) {}
  void SetUp() override {
    PassGLTest::SetUp();
    differences_ = std::make_unique<passtest::ProbePass>(kPhysDiffFS);
    ASSERT_TRUE(differences_->valid()) << differences_->log();
  }
  void TearDown() override {
    differences_.reset();
    PassGLTest::TearDown();
  }
  // As the pipeline runs them: the signal's differences into a 32-bit float
  // target sampled linearly, then the physics pass.
  void Step(const PhysicsOutputs& out, GLuint field, GLuint physics, GLuint spring,
            std::initializer_list<passtest::Value> values) const {
    ProbeTarget differences(out.location0.width(), out.location0.height(), GL_RGBA32F);
    passtest::UseLinearFilter(differences.texture());
    differences_->Draw(differences, {Input{"fieldTex", 0, field}, Input{"physVTex", 1, spring}}, {});
    pass().Draw(out,
                {Input{"fieldTex", 0, field}, Input{"physTex", 1, physics}, Input{"physVTex", 2, spring},
                 Input{"diffTex", 3, differences.texture()}},
                values);
  }
  static constexpr int kSize = 40;
  static constexpr int kProbe = 20;  // texel (20, 20), uv 0.5125
  std::unique_ptr<passtest::ProbePass> differences_;

  struct Frame {
    std::vector<float> field, physics, spring;
    float warm = 1.0f, inertia = 1.0f, dt = kStep;
  };
  struct Outputs {
    RGBA spring, physics;
  };
  // One draw writes both pictures; returns the probe texel of each.
  Outputs Run(const Frame& f) {
    ProbeTexture field(kSize, kSize, f.field, GL_RGBA32F, GL_LINEAR);
    ProbeTexture physics(kSize, kSize, f.physics, GL_RGBA32F, GL_LINEAR);
    ProbeTexture spring(kSize, kSize, f.spring, GL_RGBA32F, GL_LINEAR);
    PhysicsOutputs out(kSize, kSize);
    Step(out, field.id(), physics.id(), spring.id(),
                {{"fieldTexel", {1.0f / kSize, 1.0f / kSize}},
                 {"dt", {f.dt}},
                 {"warm", {f.warm}},
                 {"inertia", {f.inertia}}});
    return {Spring(out).at(kProbe, kProbe), Physics(out).at(kProbe, kProbe)};
  }
  // Sum of the Gaussian weights of the 5 × 5 flow window.
  static float WindowWeight() {
    float sum = 0.0f;
    for (int j = -2; j <= 2; ++j)
      for (int i = -2; i <= 2; ++i) sum += std::exp(-(i * i + j * j) * 0.25f);
    return sum;
  }
  // An edge that moved by `speed` uv per second along one axis during one step.
  Frame MovingEdge(bool alongX, float speed) {
    const float start = 0.5125f - 0.125f;
    Frame f;
    f.field = EdgeField(kSize, kSize, alongX, start);
    f.spring = SpringOf(EdgeField(kSize, kSize, alongX, start - speed * kStep), 0, 0);
    f.physics = passtest::Fill(kSize, kSize, {0, 0, 0, 0});
    return f;
  }
  Frame Flat(float now, float before, RGBA physics, float springVx = 0, float springVy = 0) {
    Frame f;
    f.field = passtest::Fill(kSize, kSize, {now, now, now, now});
    f.spring = SpringOf(passtest::Fill(kSize, kSize, {before, before, before, before}), springVx, springVy);
    f.physics = passtest::Fill(kSize, kSize, physics);
    return f;
  }
};

TEST_F(PhysicsPassGLTest, MovingEdgeGivesFlowOfItsDirectionAndRoughSpeed) {
  struct Case {
    bool alongX;
    float speed;
  };
  const Case cases[] = {{true, 1.0f}, {true, -1.0f}, {false, 1.0f}, {false, -0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.alongX ? "x" : "y") << " speed " << c.speed);
    const RGBA physics = Run(MovingEdge(c.alongX, c.speed)).physics;
    // Every tap of the window lies on the linear part of the edge, where the
    // signal's gradient is 4 per uv; from rest the new velocity is
    // 0.6 × confidence × the regularised flow.
    const float structure = 16.0f * WindowWeight();
    const float flow = c.speed * structure / (structure + 0.02f * structure + 0.001f);
    const float expected = 0.6f * passtest::Smoothstep(20.0f, 200.0f, structure) * flow;
    const float along = c.alongX ? physics[0] : physics[1];
    const float across = c.alongX ? physics[1] : physics[0];
    EXPECT_NEAR(along, expected, 0.02f * std::abs(expected));
    EXPECT_NEAR(across, 0.0f, 0.01f * std::abs(c.speed));
  }
}

TEST_F(PhysicsPassGLTest, NoFlowWithoutStructure) {
  // The whole field brightened: a temporal change without any gradient.
  const Outputs out = Run(Flat(0.5f, 0.3f, {0, 0, 0, 0}));
  ExpectNear(out.physics, {0, 0, 0, 0}, 1e-6f);
  ExpectNear(out.spring, {0, 0, 0.5f, 0.5f}, 1e-6f);
}

TEST_F(PhysicsPassGLTest, AccelerationDrivesTheSpringAgainstTheMotion) {
  // From rest the new velocity (about 33 uv/s²) is clamped to an acceleration
  // of 6; the spring gets −3 × inertia × 6 × dt.
  for (float inertia : {0.0f, 1.0f, 2.0f}) {
    SCOPED_TRACE(testing::Message() << "inertia " << inertia);
    Frame f = MovingEdge(true, 1.0f);
    f.inertia = inertia;
    const Outputs out = Run(f);
    const float sv = -3.0f * inertia * 6.0f * kStep;
    EXPECT_NEAR(out.spring[0], sv, 1e-5f);
    EXPECT_NEAR(out.spring[1], 0.0f, 1e-5f);
    EXPECT_NEAR(out.physics[2], sv * kStep, 1e-6f);
    // The spring picture carries this frame's soft mask and luma for the next flow step.
    EXPECT_NEAR(out.spring[2], Ramp(0.5125f, 0.3875f), 1e-5f);
    EXPECT_NEAR(out.spring[3], Ramp(0.5125f, 0.3875f), 1e-5f);
  }
}

TEST_F(PhysicsPassGLTest, ColdFramesStartAtRest) {
  Frame f = MovingEdge(true, 1.0f);
  f.physics = passtest::Fill(kSize, kSize, {0.5f, -0.5f, 0.05f, -0.05f});
  f.spring = SpringOf(EdgeField(kSize, kSize, true, 0.3f), 1.0f, -1.0f);
  f.warm = 0.0f;
  const Outputs out = Run(f);
  ExpectNear(out.physics, {0, 0, 0, 0}, 0.0f);
  ExpectNear(out.spring, {0, 0, Ramp(0.5125f, 0.3875f), Ramp(0.5125f, 0.3875f)}, 1e-5f);
}

TEST_F(PhysicsPassGLTest, VelocityFadesSlowerInsideTheBody) {
  // No new motion: the velocity keeps exp(−dt × 4) in empty space and
  // exp(−dt × 1.5) deep inside the body.
  struct Case {
    float softMask, rate;
  };
  const Case cases[] = {{0.0f, 4.0f}, {0.5f, 2.75f}, {1.0f, 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "soft mask " << c.softMask);
    const Outputs out = Run(Flat(c.softMask, c.softMask, {1.0f, -0.5f, 0, 0}));
    const float keep = std::exp(-kStep * c.rate);
    EXPECT_NEAR(out.physics[0], keep, 1e-5f);
    EXPECT_NEAR(out.physics[1], -0.5f * keep, 1e-5f);
  }
}

TEST_F(PhysicsPassGLTest, FlowAndDisplacementAreClamped) {
  // Every texel of the edge brightened by 1 in one step: an unclamped flow of
  // about −14.7 uv/s. The flow is limited to 4, so the velocity to 0.6 × w × 4.
  Frame fast = MovingEdge(true, 0.0f);
  for (size_t i = 0; i < fast.spring.size(); i += 4) {
    fast.spring[i + 2] -= 1.0f;
    fast.spring[i + 3] -= 1.0f;
  }
  const RGBA velocity = Run(fast).physics;
  EXPECT_LT(velocity[0], -2.0f);
  EXPECT_GE(velocity[0], -2.4f);

  // A fast spring near the limit: the displacement stops at ±0.08.
  const RGBA displaced = Run(Flat(0.5f, 0.5f, {0, 0, 0.07f, -0.07f}, 50.0f, -50.0f)).physics;
  EXPECT_FLOAT_EQ(displaced[2], 0.08f);
  EXPECT_FLOAT_EQ(displaced[3], -0.08f);
}

class PhysicsSpringGLTest : public PhysicsPassGLTest {};

TEST_F(PhysicsSpringGLTest, LagsBehindAMoveThenSwingsBackWithOvershoot) {
  // Ping-pong pairs as in the pipeline: a field 40 × 8 (the edge runs along x).
  const int w = 40, h = 8;
  PhysicsOutputs pictures[2] = {PhysicsOutputs(w, h), PhysicsOutputs(w, h)};
  const std::vector<float> zero = passtest::Fill(w, h, {0, 0, 0, 0});
  for (const ProbeTarget* t :
       {&Spring(pictures[0]), &Spring(pictures[1]), &Physics(pictures[0]), &Physics(pictures[1])}) {
    glBindTexture(GL_TEXTURE_2D, t->texture());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_FLOAT, zero.data());
    passtest::UseLinearFilter(t->texture());
  }
  // Two cold frames at rest, 12 frames moving right at 0.6 uv/s, then still.
  const int kMoving = 12, kFrames = 60;
  std::vector<float> displacement;
  float start = 0.3875f;
  int index = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    if (frame >= 2 && frame < 2 + kMoving) start += 0.6f * kStep;
    ProbeTexture field(w, h, EdgeField(w, h, true, start), GL_RGBA32F, GL_LINEAR);
    Step(pictures[1 - index], field.id(), Physics(pictures[index]).texture(), Spring(pictures[index]).texture(),
                {{"fieldTexel", {1.0f / w, 1.0f / h}},
                 {"dt", {kStep}},
                 {"warm", {frame < 2 ? 0.0f : 1.0f}},
                 {"inertia", {1.0f}}});
    index = 1 - index;
    displacement.push_back(Physics(pictures[index]).at(w / 2, h / 2)[2]);
  }
  const auto lag = std::min_element(displacement.begin(), displacement.end());
  const auto swing = std::max_element(lag, displacement.end());
  const long stop = 2 + kMoving;
  EXPECT_LT(*lag, -0.02f) << "the displacement trails the motion";
  EXPECT_LE(lag - displacement.begin(), stop + 2) << "the lag is greatest while moving";
  EXPECT_GT(swing - displacement.begin(), stop) << "the swing back comes after the stop";
  EXPECT_GT(*swing, 0.5f * -*lag) << "it swings well past rest";
  float late = 0.0f;
  for (auto d = displacement.end() - 15; d != displacement.end(); ++d) late = std::max(late, std::abs(*d));
  EXPECT_LT(late, 0.5f * *swing) << "the swing dies down";
  for (float d : displacement) EXPECT_LE(std::abs(d), 0.08f);
}

TEST_F(PhysicsSpringGLTest, UndrivenDisplacementRingsDownAtAbout1_6Hz) {
  // A still, flat field: no flow, no acceleration. A displacement of 0.05
  // swings through rest after a quarter period (about 10 frames at 60 fps)
  // and overshoots to about −0.31 of it (damping ratio 0.35) after half a period.
  const int n = 4;
  PhysicsOutputs pictures[2] = {PhysicsOutputs(n, n), PhysicsOutputs(n, n)};
  const std::vector<float> rest = passtest::Fill(n, n, {0, 0, 0.5f, 0.5f});
  const std::vector<float> displaced = passtest::Fill(n, n, {0, 0, 0.05f, 0.0f});
  glBindTexture(GL_TEXTURE_2D, Spring(pictures[0]).texture());
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, n, n, GL_RGBA, GL_FLOAT, rest.data());
  glBindTexture(GL_TEXTURE_2D, Physics(pictures[0]).texture());
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, n, n, GL_RGBA, GL_FLOAT, displaced.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  ProbeTexture field(n, n, passtest::Fill(n, n, {0.5f, 0.5f, 0.5f, 0.5f}));
  std::vector<float> displacement = {0.05f};
  int index = 0;
  for (int frame = 0; frame < 40; ++frame) {
    Step(pictures[1 - index], field.id(), Physics(pictures[index]).texture(), Spring(pictures[index]).texture(),
                {{"fieldTexel", {1.0f / n, 1.0f / n}},
                 {"dt", {kStep}},
                 {"warm", {1.0f}},
                 {"inertia", {0.0f}}});
    index = 1 - index;
    displacement.push_back(Physics(pictures[index]).at(1, 2)[2]);
  }
  // The same semi-implicit Euler steps on the CPU: stiffness 101, damping 2 × 0.35 × √101.
  double sv = 0.0, d = 0.05;
  const double k = 101.0, c = 2.0 * 0.35 * std::sqrt(101.0);
  for (size_t frame = 1; frame < displacement.size(); ++frame) {
    sv += (-k * d - c * sv) * kStep;
    d += sv * kStep;
    EXPECT_NEAR(displacement[frame], d, 2e-6) << "frame " << frame;
  }
  const long crossing =
      std::find_if(displacement.begin(), displacement.end(), [](float v) { return v < 0.0f; }) - displacement.begin();
  const auto overshoot = std::min_element(displacement.begin(), displacement.end());
  EXPECT_GE(crossing, 8);
  EXPECT_LE(crossing, 12);
  EXPECT_NEAR(*overshoot / 0.05f, -0.31f, 0.06f);
}

class InertiaLowPassGLTest : public passtest::PassGLTest {
 protected:
  InertiaLowPassGLTest() : PassGLTest(kInertiaFS) {}
};

TEST_F(InertiaLowPassGLTest, NineTapGoldenDiscWithTheCentreCountedTwice) {
  // Every texel holds a different displacement, sampled without filtering, so
  // each of the nine taps shows up in the sum; a reference sums the same taps.
  const int n = 32;
  unsigned seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0f;
  };
  const std::vector<float> picture =
      passtest::Generate(n, n, [&](int, int) { return RGBA{9, 9, next() - 0.5f, next() - 0.5f}; });
  ProbeTexture physics(n, n, picture);
  struct Case {
    float aspYX;
    int x, y;
  };
  const Case cases[] = {{1.0f, 16, 16}, {0.5625f, 16, 16}, {0.5625f, 5, 27}, {1.0f, 0, 0}, {0.5625f, 31, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "aspYX " << c.aspYX << " at " << c.x << ", " << c.y);
    ProbeTarget out(n, n);
    pass().Draw(out, {Input{"physTex", 0, physics.id()}}, {{"aspYX", {c.aspYX}}});
    const float u = (c.x + 0.5f) / n, v = (c.y + 0.5f) / n;
    double sum[2] = {0, 0};
    for (int k = 0; k < 9; ++k) {
      const double angle = 2.39996 * k, r = k == 0 ? 0.0 : 0.04 * std::sqrt(k / 8.0);
      const double tu = std::clamp(u + std::cos(angle) * r * c.aspYX, 0.0, 1.0);
      const double tv = std::clamp(v + std::sin(angle) * r, 0.0, 1.0);
      const int tx = std::min(n - 1, int(tu * n)), ty = std::min(n - 1, int(tv * n));
      const RGBA t = passtest::TexelOf(picture, n, tx, ty);
      const double weight = k == 0 ? 2.0 : 1.0;
      sum[0] += weight * t[2];
      sum[1] += weight * t[3];
    }
    ExpectNear(out.at(c.x, c.y), {float(sum[0] / 10), float(sum[1] / 10), 0, 1}, 1e-5f);
  }
}

TEST_F(InertiaLowPassGLTest, UniformDisplacementPassesUnchanged) {
  ProbeTexture physics(8, 8, passtest::Fill(8, 8, {1, 1, 0.03f, -0.02f}), GL_RGBA32F, GL_LINEAR);
  ProbeTarget out(8, 8);
  pass().Draw(out, {Input{"physTex", 0, physics.id()}}, {{"aspYX", {0.5625f}}});
  ExpectNear(out.at(0, 7), {0.03f, -0.02f, 0, 1}, 1e-6f);
}

}  // namespace
