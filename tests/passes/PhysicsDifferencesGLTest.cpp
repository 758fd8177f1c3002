// The physics differences pre-pass plus the physics pass give the pictures of
// the physics pass that sampled the signal six times per window position
// (kept as a fixture, tests/fixtures/phys_direct): on a moving figure, over
// every texel, borders included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "GLTest.h"
#include "PassRun.h"
#include "framework/passes/PassTexts.h"

extern const char kPhysDirectFS[];

namespace {

using kivtest::ProbeTarget;
using kivtest::ProbeTexture;
using passtest::Input;
using passtest::ProbePass;
using passtest::RGBA;
using Picture = std::vector<float>;

class PhysicsDifferencesGLTest : public kivtest::GLTest {};

struct Size {
  int width, height;
};

// Velocities (uv per second) and displacements (uv) agree to 1e-4: a tenth
// of a 16-bit float step at 1 (the pipeline keeps these pictures in 16-bit
// floats). Both ways differ only in rounding: about 2e-5 at this size, less
// than the direct pass differs from itself when its window moves by two float
// steps. A weight missing at the borders makes differences of 0.2 and more.
constexpr float kTolerance = 1e-4f;

// A soft figure: 1 inside, falling linearly to 0 over `soft` outside `radius`
// (uv, the ellipse stretched by the field's aspect).
float Figure(Size size, float u, float v, float cx, float cy, float radius, float soft) {
  const float du = (u - cx) * size.width / size.height, dv = v - cy;
  return std::clamp((radius + soft - std::sqrt(du * du + dv * dv)) / soft, 0.0f, 1.0f);
}

// Frame `f` of the moving mask field: a body crossing the middle, one leaving
// through the left and bottom borders, one entering through the top right
// corner; the luma carries a moving texture, so the signal has structure in
// both directions and its change is not a pure shift.
Picture MovingField(Size size, int f) {
  return passtest::Generate(size.width, size.height, [size, f](int x, int y) {
    const float u = (x + 0.5f) / size.width, v = (y + 0.5f) / size.height;
    const float body = Figure(size, u, v, 0.35f + 0.05f * f, 0.45f + 0.02f * f, 0.18f, 0.2f);
    const float leaving = Figure(size, u, v, 0.02f - 0.04f * f, 0.06f - 0.03f * f, 0.15f, 0.25f);
    const float entering = Figure(size, u, v, 1.12f - 0.04f * f, 1.05f - 0.05f * f, 0.12f, 0.2f);
    const float soft = std::min(1.0f, body + leaving + entering);
    const float luma = soft * (0.55f + 0.35f * std::sin(9.0f * u + 6.0f * v - 0.7f * f));
    return RGBA{soft, soft, 0.5f * soft, luma};
  });
}

// Largest difference over every texel and channel, and where.
struct Difference {
  float most = 0.0f;
  std::string where;
};
Difference Compare(const Picture& want, const Picture& got, int width) {
  Difference d;
  for (size_t i = 0; i < want.size(); ++i) {
    const float delta = std::abs(want[i] - got[i]);
    if (!(delta <= d.most)) {  // a NaN counts as the largest
      d.most = std::isnan(delta) ? INFINITY : delta;
      std::ostringstream at;
      const size_t texel = i / 4;
      at << "texel (" << texel % width << ", " << texel / width << ") channel "
         << "rgba"[i % 4] << ": want " << want[i] << ", got " << got[i];
      d.where = at.str();
    }
  }
  return d;
}

TEST_F(PhysicsDifferencesGLTest, MatchTheDirectFlowOnAMovingFigureUpToTheBorders) {
  ProbePass direct(kPhysDirectFS), diff(kPhysDiffFS), phys(kPhysFS);
  for (const ProbePass* program : {&direct, &diff, &phys}) ASSERT_TRUE(program->valid()) << program->log();

  // A non-square field small enough for llvmpipe, every border crossed; and a
  // field two texels high, where every window position but the centre row
  // lies beyond a border.
  const Size sizes[] = {{50, 28}, {9, 2}};
  for (const Size size : sizes) {
    const int w = size.width, h = size.height;
    // The previous pictures as the pipeline keeps them (16-bit float, linear
    // filtering); each frame both ways start from the direct pass's pictures.
    Picture previousPhysics = passtest::Fill(w, h, {0, 0, 0, 0});
    Picture previousSpring = passtest::Generate(w, h, [w, before = MovingField(size, -1)](int x, int y) {
      const RGBA t = passtest::TexelOf(before, w, x, y);
      return RGBA{0, 0, t[1], t[3]};
    });
    const float steps[] = {1.0f / 60, 1.0f / 60, 1.0f / 30, 1.0f / 60, 1.0f / 240, 1.0f / 15, 1.0f / 60};
    int frame = 0;
    for (float dt : steps) {
      SCOPED_TRACE(testing::Message() << w << " x " << h << ", frame " << frame << ", step " << dt);
      ProbeTexture field(w, h, MovingField(size, frame), GL_RGBA16F, GL_LINEAR);
      ProbeTexture physTex(w, h, previousPhysics, GL_RGBA16F, GL_LINEAR);
      ProbeTexture springTex(w, h, previousSpring, GL_RGBA16F, GL_LINEAR);
      const std::initializer_list<passtest::Value> values = {
          {"fieldTexel", {1.0f / w, 1.0f / h}}, {"dt", {dt}}, {"warm", {1.0f}}, {"inertia", {1.0f}}};

      passtest::ProbeTargetPair want(w, h);
      direct.Draw(
          want,
          {Input{"fieldTex", 0, field.id()}, Input{"physTex", 1, physTex.id()}, Input{"physVTex", 2, springTex.id()}},
          values);

      ProbeTarget differences(w, h, GL_RGBA32F);
      passtest::UseLinearFilter(differences.texture());
      diff.Draw(differences, {Input{"fieldTex", 0, field.id()}, Input{"physVTex", 1, springTex.id()}}, {});
      passtest::ProbeTargetPair got(w, h);
      phys.Draw(got,
                {Input{"fieldTex", 0, field.id()}, Input{"physTex", 1, physTex.id()},
                 Input{"physVTex", 2, springTex.id()}, Input{"diffTex", 3, differences.texture()}},
                values);

      const Picture wantSpring = want.location0.read(), wantPhysics = want.location1.read();
      const Difference spring = Compare(wantSpring, got.location0.read(), w);
      const Difference physics = Compare(wantPhysics, got.location1.read(), w);
      EXPECT_LE(spring.most, kTolerance) << "spring picture, " << spring.where;
      EXPECT_LE(physics.most, kTolerance) << "physics picture, " << physics.where;
      previousSpring = wantSpring;
      previousPhysics = wantPhysics;
      ++frame;
    }
  }
}

}  // namespace
