// The motion field pass (field size) and the reveal pass (input size).
#include <gtest/gtest.h>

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
using passtest::Smoothstep;

// The motion pass reads the input's luma from the mask pass output, so every
// case runs the mask pass over its input first, as the pipeline does.
class MotionPassGLTest : public passtest::PassGLTest {
 protected:
  // Five texels square, so the centre texel (2, 2) has all four of its direct neighbours inside
  // the picture.
  MotionPassGLTest() : PassGLTest(kMotionFS) {}
  static constexpr int kSize = 5;
  void SetUp() override {
    PassGLTest::SetUp();
    // Built after the base SetUp, like the motion program, and an invalid mask program stops the
    // test here.
    mask_ = std::make_unique<passtest::ProbePass>(kMaskFS);
    ASSERT_TRUE(mask_->valid()) << mask_->log();
  }
  void TearDown() override {
    // Released before the base tear-down, the reverse of SetUp's order.
    mask_.reset();
    PassGLTest::TearDown();
  }
  // The motion pass over `input` against a previous motion field.
  void Draw(const ProbeTarget& out, const std::vector<float>& input, const std::vector<float>& previous, float sens,
            float decay, float warm) {
    ProbeTexture source(kSize, kSize, input);
    // The mask pass writes two targets; the motion pass takes its luma from the second one
    // (location1).
    passtest::ProbeTargetPair maskPass(kSize, kSize);
    const std::vector<float> fieldTexel = {1.0f / kSize, 1.0f / kSize};
    mask_->Draw(maskPass, {Input{"inputTexture", 0, source.id()}},
                {{"maxUV", {1, 1}}, {"fieldTexel", fieldTexel}, {"maskMode", {0}}, {"lumaKey", {0.12f}}});
    ProbeTexture prev(kSize, kSize, previous);
    // The channels these tests read show the field's layout: red is the trail, green is the raw
    // motion and blue is the luma, which the next frame uses as the previous luma.
    pass().Draw(out, {Input{"lumaTex", 0, maskPass.location1.texture()}, Input{"prevTex", 1, prev.id()}},
                {{"fieldTexel", fieldTexel}, {"sens", {sens}}, {"decay", {decay}}, {"warm", {warm}}});
  }
  // Runs the pass over a grey input of luma `grey` against a previous field.
  void Run(const ProbeTarget& out, float grey, const std::vector<float>& previous, float sens, float decay,
           float warm) {
    // The colour is grey, so its luma equals `grey`.
    Draw(out, passtest::Fill(kSize, kSize, {grey, grey, grey, 1}), previous, sens, decay, warm);
  }
  std::unique_ptr<passtest::ProbePass> mask_;
  // Raw motion for a luma change of `change` against a previous luma of 0.2.
  float RawMotion(float change, float sens, float warm = 1.0f) {
    ProbeTarget out(kSize, kSize);
    // Blue of the previous field holds the previous luma, 0.2. For example, a change of 0.06 draws
    // a grey of 0.26.
    Run(out, 0.2f + change, passtest::Fill(kSize, kSize, {0, 0, 0.2f, 1}), sens, 0.9f, warm);
    // Green of the centre texel is the raw motion.
    return out.at(2, 2)[1];
  }
};

TEST_F(MotionPassGLTest, RawMotionThresholdFollowsSensitivity) {
  struct Case {
    float sens, change, expected;
  };
  // Threshold thr = mix(0.14, 0.012, sens); full motion from thr × 2.5 + 0.02.
  const Case cases[] = {
      {0.0f, 0.135f, 0.0f}, {0.0f, 0.38f, 1.0f}, {0.0f, 0.25f, Smoothstep(0.14f, 0.37f, 0.25f)},
      {1.0f, 0.011f, 0.0f}, {1.0f, 0.06f, 1.0f}, {1.0f, 0.03f, Smoothstep(0.012f, 0.05f, 0.03f)},
      {0.5f, 0.1f, Smoothstep(0.076f, 0.21f, 0.1f)},
      {1.0f, -0.06f, 1.0f},  // a darkening counts like a brightening
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sens " << c.sens << ", change " << c.change);
    EXPECT_NEAR(RawMotion(c.change, c.sens), c.expected, 2e-4f);
  }
}

// With warm at 0, even a change of 0.5 at full sensitivity gives exactly 0.
TEST_F(MotionPassGLTest, ColdFramesReportNoRawMotion) { EXPECT_EQ(RawMotion(0.5f, 1.0f, 0.0f), 0.0f); }

TEST_F(MotionPassGLTest, LumaIsTakenOnThePremultipliedInput) {
  const std::vector<float> noMotion = passtest::Fill(kSize, kSize, {0, 0, 0, 1});
  // The expected luma below uses the RGB unscaled by alpha, so it treats the input as already
  // premultiplied. At alpha 0 the luma still comes from the colour.
  for (const RGBA& input : {RGBA{0.2f, 0.4f, 0.6f, 0.5f}, RGBA{0.2f, 0.4f, 0.6f, 0}}) {  // alpha 0: colour still counts
    SCOPED_TRACE(testing::Message() << "alpha " << input[3]);
    ProbeTarget out(kSize, kSize);
    Draw(out, passtest::Fill(kSize, kSize, input), noMotion, 0.5f, 0.9f, 0.0f);
    // Red is 0 because there is no trail, and green is 0 because warm is 0; blue is 0.299 × 0.2 +
    // 0.587 × 0.4 + 0.114 × 0.6, about 0.363.
    ExpectNear(out.at(1, 3), {0, 0, passtest::Luma(0.2f, 0.4f, 0.6f), 1}, 1e-6f);
  }
}

TEST_F(MotionPassGLTest, TrailSpreadsToNeighboursAndDecays) {
  // A trail of 1 in the centre texel, nothing else, no new motion.
  const std::vector<float> previous = passtest::Generate(
      kSize, kSize, [](int x, int y) { return RGBA{x == 2 && y == 2 ? 1.0f : 0.0f, 0, 0.3f, 1}; });
  const float decay = 0.9f;
  ProbeTarget out(kSize, kSize);
  // The input luma of 0.3 equals the previous luma in blue, so there is no raw motion and only the
  // trail moves.
  Run(out, 0.3f, previous, 0.5f, decay, 1.0f);
  struct Case {
    int x, y;
    float trail;
  };
  // Centre: the average of its four neighbours is 0, so half of 1 is 0.5, then 0.45 after the
  // decay. A direct neighbour sees 1 in a quarter of its neighbours, 0.25, half of which is 0.125,
  // then 0.1125 after the decay.
  const Case cases[] = {
      {2, 2, 0.5f * decay},          // own trail mixed half with its neighbours' (0)
      {1, 2, 0.125f * decay},        // a quarter of the centre, mixed in by half
      {2, 3, 0.125f * decay},
      {3, 3, 0.0f},                  // diagonals are no neighbours
      {0, 2, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "texel " << c.x << ", " << c.y);
    ExpectNear(out.at(c.x, c.y), {c.trail, 0, 0.3f, 1}, 1e-6f);
  }
}

TEST_F(MotionPassGLTest, NewMotionOverridesAWeakerTrail) {
  const std::vector<float> previous = passtest::Fill(kSize, kSize, {0.3f, 0, 0.0f, 1});
  ProbeTarget out(kSize, kSize);
  // The previous luma is 0 and the input luma is 0.5 at full sensitivity, so the raw motion is 1.
  // The old trail of 0.3 averages with equal neighbours and decays to 0.27, and red takes the 1.
  Run(out, 0.5f, previous, 1.0f, 0.9f, 1.0f);
  ExpectNear(out.at(2, 2), {1, 1, 0.5f, 1}, 1e-6f);
}

class RevealPassGLTest : public passtest::PassGLTest {
 protected:
  // Seven texels square, so the centre (3, 3) keeps its 3 × 3 neighbourhood and its two-texel
  // trail reach inside the picture.
  RevealPassGLTest() : PassGLTest(kRevealFS) {}
  static constexpr int kSize = 7;
  // Texels listed in `changed` differ between the two frames by `lumaChange`
  // (in luma) and `alphaChange`; every other texel is the same.
  void Run(const ProbeTarget& out, const std::vector<std::array<int, 2>>& changed, float lumaChange,
           float alphaChange, float thr, const std::vector<float>& history, float decay, float warm) {
    auto isChanged = [&](int x, int y) {
      for (const auto& c : changed)
        if (c[0] == x && c[1] == y) return true;
      return false;
    };
    // Both frames are grey at alpha 0.5, so a changed texel differs by exactly lumaChange in luma
    // and alphaChange in alpha.
    const std::vector<float> previous = passtest::Fill(kSize, kSize, {0.2f, 0.2f, 0.2f, 0.5f});
    const std::vector<float> current = passtest::Generate(kSize, kSize, [&](int x, int y) {
      const float grey = isChanged(x, y) ? 0.2f + lumaChange : 0.2f;
      return RGBA{grey, grey, grey, isChanged(x, y) ? 0.5f + alphaChange : 0.5f};
    });
    ProbeTexture cur(kSize, kSize, current), prev(kSize, kSize, previous), hist(kSize, kSize, history);
    // The current frame, the previous frame and the history go on units 0, 1 and 2.
    pass().Draw(out,
                {Input{"curTex", 0, cur.id()}, Input{"prevTex", 1, prev.id()}, Input{"histTex", 2, hist.id()}},
                {{"texel", {1.0f / kSize, 1.0f / kSize}}, {"thr", {thr}}, {"decay", {decay}}, {"warm", {warm}}});
  }
  // A history with no trail anywhere.
  std::vector<float> NoHistory() const { return passtest::Fill(kSize, kSize, {0, 0, 0, 1}); }
};

TEST_F(RevealPassGLTest, RawMotionCountsChangedNeighbours) {
  using Texels = std::vector<std::array<int, 2>>;
  struct Case {
    const char* what;
    Texels changed;
    float expected;
  };
  // The expected values follow Smoothstep(2.5, 5, count) of the changed texels in the 3 × 3
  // neighbourhood: one gives 0, three give 0.104 and five give 1.
  const Case cases[] = {
      {"one changed texel", {{3, 3}}, 0.0f},
      {"three changed texels", {{3, 3}, {2, 3}, {4, 3}}, Smoothstep(2.5f, 5.0f, 3.0f)},
      {"five changed texels", {{3, 3}, {2, 3}, {4, 3}, {3, 2}, {3, 4}}, 1.0f},
      {"changes outside the 3 x 3 neighbourhood", {{1, 3}, {5, 3}, {3, 1}, {3, 5}, {1, 1}}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeTarget out(kSize, kSize);
    Run(out, c.changed, 0.3f, 0.0f, 0.1f, NoHistory(), 0.9f, 1.0f);
    // With no history the trail equals the raw motion, so red and green match and blue stays 0.
    ExpectNear(out.at(3, 3), {c.expected, c.expected, 0, 1}, 1e-6f);
  }
}

TEST_F(RevealPassGLTest, ThresholdAppliesToLumaAndWeightedAlpha) {
  // All nine texels of the centre's neighbourhood change, so the centre shows 1 exactly when a
  // change passes the threshold.
  const std::vector<std::array<int, 2>> all = {{2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3},
                                               {4, 3}, {2, 4}, {3, 4}, {4, 4}};
  struct Case {
    const char* what;
    float lumaChange, alphaChange, thr, expected;
  };
  const Case cases[] = {
      {"luma change just above the threshold counts", 0.126f, 0.0f, 0.125f, 1.0f},
      {"luma change just below it does not", 0.124f, 0.0f, 0.125f, 0.0f},
      // 0.8 x 0.25 is exactly 0.2 in float: the comparison includes the threshold.
      {"alpha change counts at 0.8 of its size, threshold included", 0.0f, 0.25f, 0.2f, 1.0f},
      {"alpha change of 0.25 is below a threshold of 0.21", 0.0f, 0.25f, 0.21f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeTarget out(kSize, kSize);
    Run(out, all, c.lumaChange, c.alphaChange, c.thr, NoHistory(), 0.9f, 1.0f);
    EXPECT_NEAR(out.at(3, 3)[1], c.expected, 1e-6f);
  }
}

TEST_F(RevealPassGLTest, ColdFramesReportNoRawMotion) {
  ProbeTarget out(kSize, kSize);
  // Six changed texels at a change of 0.5 against a threshold of 0.03 would give full motion; warm
  // 0 must still give exact zeros.
  Run(out, {{2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}, {4, 3}}, 0.5f, 0.0f, 0.03f, NoHistory(), 0.9f, 0.0f);
  ExpectNear(out.at(3, 3), {0, 0, 0, 1}, 0.0f);
}

TEST_F(RevealPassGLTest, TrailSpreadsTwoTexelsAndDecays) {
  const std::vector<float> history = passtest::Generate(
      kSize, kSize, [](int x, int y) { return RGBA{x == 3 && y == 3 ? 1.0f : 0.0f, 0, 0, 1}; });
  const float decay = 0.8464f;
  ProbeTarget out(kSize, kSize);
  // No texel changes, so the raw motion is 0 and only the trail from the history shows.
  Run(out, {}, 0.0f, 0.0f, 0.1f, history, decay, 1.0f);
  struct Case {
    int x, y;
    float trail;
  };
  // The trail is sampled two texels away on each axis: (1, 3) and (3, 5) receive a quarter of the
  // centre mixed in by half, while the adjacent (4, 3) and the diagonal (2, 2) receive nothing.
  const Case cases[] = {{3, 3, 0.5f * decay}, {1, 3, 0.125f * decay}, {3, 5, 0.125f * decay},
                        {3, 1, 0.125f * decay}, {4, 3, 0.0f},        {2, 2, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "texel " << c.x << ", " << c.y);
    ExpectNear(out.at(c.x, c.y), {c.trail, 0, 0, 1}, 1e-6f);
  }
}

}  // namespace
