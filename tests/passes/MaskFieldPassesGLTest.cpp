// The passes that make the mask field: mask, blur and field smoothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GLTest.h"
#include "PassRun.h"
#include "framework/passes/PassTexts.h"

namespace {

using kivtest::ProbeTarget;
using kivtest::ProbeTexture;
using passtest::ExpectNear;
using passtest::Input;
using passtest::Luma;
using passtest::RGBA;

class MaskPassGLTest : public passtest::PassGLTest {
 protected:
  MaskPassGLTest() : PassGLTest(kMaskFS) {}
  // Draws the mask pass over a uniform input into a 4 × 4 field and returns
  // one texel (all are equal).
  RGBA MaskOfSolid(const RGBA& input, float maskMode, float lumaKey = 0.12f) {
    ProbeTexture source(4, 4, passtest::Fill(4, 4, input));
    ProbeTarget field(4, 4);
    Draw(field, source.id(), {1, 1}, maskMode, lumaKey);
    return field.at(2, 1);
  }
  void Draw(const ProbeTarget& field, GLuint input, std::vector<float> maxUV, float maskMode, float lumaKey,
            std::vector<float> fieldTexel = {}) {
    if (fieldTexel.empty()) fieldTexel = {1.0f / field.width(), 1.0f / field.height()};
    pass().Draw(field, {Input{"inputTexture", 0, input}},
               {{"maxUV", maxUV}, {"fieldTexel", fieldTexel}, {"maskMode", {maskMode}}, {"lumaKey", {lumaKey}}});
  }
};

TEST_F(MaskPassGLTest, ModesGiveAlphaLumaKeyOrWholeFrame) {
  // Straight grey 0.05 at alpha 0.5: alpha says 0.5, the key says 0, the whole frame says 1.
  const RGBA darkHalf = {0.025f, 0.025f, 0.025f, 0.5f};
  struct Case {
    float maskMode;
    float expectedMask;
  };
  const Case cases[] = {{0.0f, 0.5f}, {1.0f, 0.0f}, {2.0f, 1.0f},
                        // The mode is the integer part of maskMode + 0.5; anything but 1 and 2 is 0.
                        {0.4f, 0.5f}, {0.6f, 0.0f}, {1.49f, 0.0f}, {1.6f, 1.0f}, {3.0f, 0.5f}, {-0.4f, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "maskMode " << c.maskMode);
    // The luma channel is the same in every mode: straight luma times alpha.
    ExpectNear(MaskOfSolid(darkHalf, c.maskMode), {c.expectedMask, 0, 0, 0.05f * 0.5f}, 1e-5f);
  }
}

TEST_F(MaskPassGLTest, MotionLumaIsTakenOnTheColourAsRead) {
  struct Case {
    const char* what;
    RGBA input;
    float mask, luma, motionLuma;
  };
  const float y = Luma(0.8f, 0.4f, 0.2f);
  const Case cases[] = {
      {"premultiplied, half covered", {0.4f, 0.2f, 0.1f, 0.5f}, 0.5f, y * 0.5f, y * 0.5f},
      // A host texture without alpha: colour at alpha 0 moves, but is no person.
      {"colour at alpha 0", {0.8f, 0.4f, 0.2f, 0}, 0, 0, y},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeTexture source(4, 4, passtest::Fill(4, 4, c.input));
    passtest::ProbeTargetPair field(4, 4);
    pass().Draw(field, {Input{"inputTexture", 0, source.id()}},
                {{"maxUV", {1, 1}}, {"fieldTexel", {0.25f, 0.25f}}, {"maskMode", {0}}, {"lumaKey", {0.12f}}});
    ExpectNear(field.location0.at(2, 1), {c.mask, 0, 0, c.luma}, 1e-6f);
    ExpectNear(field.location1.at(2, 1), {c.motionLuma, 0, 0, 1}, 1e-6f);
  }
}

TEST_F(MaskPassGLTest, LumaKeyIsASoftStepAroundTheThreshold) {
  struct Case {
    const char* what;
    RGBA input;
    float expectedMask;
  };
  const float grey12 = 0.12f;  // straight luma of a grey equals its value
  const Case cases[] = {
      {"luma 0.079, below key - 0.04", {0.079f, 0.079f, 0.079f, 1}, 0.0f},
      {"luma 0.161, above key + 0.04", {0.161f, 0.161f, 0.161f, 1}, 1.0f},
      {"luma at the key", {grey12, grey12, grey12, 1}, 0.5f},
      {"luma is taken on the straight colour", {0.1f, 0.1f, 0.1f, 0.25f}, 1.0f},
      {"transparent tap with a bright colour", {1, 1, 1, 0}, 0.0f},
      {"alpha below 1e-4", {5e-5f, 5e-5f, 5e-5f, 5e-5f}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(MaskOfSolid(c.input, 1.0f)[0], c.expectedMask, 1e-4f);
  }
  EXPECT_NEAR(MaskOfSolid({0.5f, 0.5f, 0.5f, 1}, 1.0f, 0.6f)[0], 0.0f, 1e-6f) << "lumaKey moves the threshold";
}

TEST_F(MaskPassGLTest, EachFieldTexelIsTheMeanOfFourTaps) {
  // An 8 × 8 input under a 4 × 4 field: each field texel's four taps hit the
  // four input texels beneath it.
  const std::vector<float> picture =
      passtest::Generate(8, 8, [](int x, int y) { return RGBA{0, 0, 0, 0.1f * (x % 2) + 0.2f * (y % 2)}; });
  ProbeTexture source(8, 8, picture);
  ProbeTarget field(4, 4);
  Draw(field, source.id(), {1, 1}, 0.0f, 0.12f);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(field.at(x, y)[0], (0.0f + 0.1f + 0.2f + 0.3f) / 4, 1e-6f);
}

TEST_F(MaskPassGLTest, TapsStayInsideTheVisibleArea) {
  // A 16 × 16 texture whose visible image is the bottom-left 8 × 8 (maxUV 0.5),
  // plus one guard texel at the visible edge; the padding is transparent.
  const std::vector<float> picture = passtest::Generate(16, 16, [](int x, int y) {
    return x <= 8 && y <= 8 ? RGBA{0.3f, 0.3f, 0.3f, 1} : RGBA{0, 0, 0, 0};
  });
  ProbeTexture source(16, 16, picture);
  ProbeTarget field(4, 4);
  // Wide taps (a quarter of the field) reach past the image's edges; clamped to
  // the image they read its edge, unclamped they would read the padding.
  Draw(field, source.id(), {0.5f, 0.5f}, 0.0f, 0.12f, {1.0f, 1.0f});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      SCOPED_TRACE(testing::Message() << "field texel " << x << ", " << y);
      ExpectNear(field.at(x, y), {1, 0, 0, 0.3f}, 1e-5f);
    }
}

class BlurPassGLTest : public passtest::PassGLTest {
 protected:
  BlurPassGLTest() : PassGLTest(kBlurFS) {}
  static double SmallWeight(int i) {
    double sum = 0;
    for (int k = -4; k <= 4; ++k) sum += std::exp(-k * k / 8.0);
    return std::abs(i) <= 4 ? std::exp(-i * i / 8.0) / sum : 0.0;
  }
  // The large kernel samples every third texel out to ±21.
  static double LargeWeight(int offset) {
    if (offset % 3 != 0 || std::abs(offset) > 21) return 0.0;
    double sum = 0;
    for (int k = -7; k <= 7; ++k) sum += std::exp(-k * k / 32.0);
    const int i = offset / 3;
    return std::exp(-i * i / 32.0) / sum;
  }
};

TEST_F(BlurPassGLTest, HorizontalPassSpreadsTheMaskIntoBothNormalisedKernels) {
  const int n = 64, centre = 32;
  // An impulse of the mask r; a is a ramp that must pass through untouched.
  const std::vector<float> picture =
      passtest::Generate(n, 1, [&](int x, int) { return RGBA{x == centre ? 1.0f : 0.0f, 7, 7, x / 64.0f}; });
  ProbeTexture source(n, 1, picture);
  ProbeTarget out(n, 1);
  pass().Draw(out, {Input{"src", 0, source.id()}}, {{"dir", {1.0f / n, 0}}, {"passIndex", {0}}});
  for (int x = 0; x < n; ++x) {
    SCOPED_TRACE(testing::Message() << "x " << x);
    const int offset = x - centre;
    ExpectNear(out.at(x, 0),
               {x == centre ? 1.0f : 0.0f, float(SmallWeight(offset)), float(LargeWeight(offset)), x / 64.0f}, 1e-5f);
  }
}

TEST_F(BlurPassGLTest, VerticalPassBlursGreenAndBlueNotTheMask) {
  const int n = 64, centre = 32, maskRow = 10;
  const std::vector<float> picture = passtest::Generate(1, n, [&](int, int y) {
    const float impulse = y == centre ? 1.0f : 0.0f;
    return RGBA{y == maskRow ? 1.0f : 0.0f, impulse, impulse, 0.5f};
  });
  ProbeTexture source(1, n, picture);
  ProbeTarget out(1, n);
  pass().Draw(out, {Input{"src", 0, source.id()}}, {{"dir", {0, 1.0f / n}}, {"passIndex", {1}}});
  for (int y = 0; y < n; ++y) {
    SCOPED_TRACE(testing::Message() << "y " << y);
    const int offset = y - centre;
    ExpectNear(out.at(0, y),
               {y == maskRow ? 1.0f : 0.0f, float(SmallWeight(offset)), float(LargeWeight(offset)), 0.5f}, 1e-5f);
  }
}

class FieldSmoothingGLTest : public passtest::PassGLTest {
 protected:
  FieldSmoothingGLTest() : PassGLTest(kFieldStabFS) {}
  RGBA Smooth(const RGBA& current, const RGBA& previous, float amin, float warm) {
    ProbeTexture cur(2, 2, passtest::Fill(2, 2, current));
    ProbeTexture prev(2, 2, passtest::Fill(2, 2, previous));
    ProbeTarget out(2, 2);
    pass().Draw(out, {Input{"curTex", 0, cur.id()}, Input{"prevTex", 1, prev.id()}},
               {{"amin", {amin}}, {"warm", {warm}}});
    return out.at(1, 1);
  }
};

TEST_F(FieldSmoothingGLTest, BlendsEachChannelByAtLeastAmin) {
  const float amin = 0.28f;  // Edge_Smooth 0.8 at 60 frames per second
  const RGBA previous = {0.5f, 0.5f, 0.5f, 0.5f};
  // Per channel: a change below 0.06 moves by amin, one of 0.35 or more
  // follows at once, one in between by amin plus the smoothstep.
  const RGBA current = {0.54f, 0.85f, 0.3f, 0.1f};
  const float between = std::min(1.0f, amin + passtest::Smoothstep(0.06f, 0.35f, 0.2f));
  ExpectNear(Smooth(current, previous, amin, 1.0f),
             {0.5f + 0.04f * amin, 0.85f, 0.5f - 0.2f * between, 0.1f}, 1e-5f);
}

TEST_F(FieldSmoothingGLTest, ColdFramesAndZeroSmoothingPassTheCurrentField) {
  const RGBA current = {0.9f, 0.7f, 0.51f, 0.2f};
  const RGBA previous = {0.1f, 0.69f, 0.5f, 0.25f};
  ExpectNear(Smooth(current, previous, 0.28f, 0.0f), current, 1e-6f);
  ExpectNear(Smooth(current, previous, 1.0f, 1.0f), current, 1e-6f);
}

class InputStabilisationGLTest : public passtest::PassGLTest {
 protected:
  InputStabilisationGLTest() : PassGLTest(kStabFS) {}
  RGBA Stabilise(const RGBA& current, const RGBA& previous, float amin, float warm) {
    ProbeTexture cur(2, 2, passtest::Fill(2, 2, current));
    ProbeTexture prev(2, 2, passtest::Fill(2, 2, previous));
    ProbeTarget out(2, 2);
    pass().Draw(out, {Input{"inputTexture", 0, cur.id()}, Input{"prevTex", 1, prev.id()}},
               {{"amin", {amin}}, {"warm", {warm}}});
    return out.at(0, 1);
  }
};

TEST_F(InputStabilisationGLTest, SmoothsAlphaAndKeepsTheCurrentColour) {
  struct Case {
    const char* what;
    RGBA current, previous;
    float amin, warm;
    RGBA expected;
  };
  // Straight colours: current (0.8, 0.4, 0.2), previous (0.1, 0.2, 0.3).
  auto cur = [](float a) { return RGBA{0.8f * a, 0.4f * a, 0.2f * a, a}; };
  auto prev = [](float a) { return RGBA{0.1f * a, 0.2f * a, 0.3f * a, a}; };
  const float amin = 0.28f;
  const float slow = 0.6f + (0.7f - 0.6f) * amin;
  const float ramp = 0.5f + (0.7f - 0.5f) * passtest::Smoothstep(0.1f, 0.45f, 0.2f);
  const float fall = 0.1f + (0.01f - 0.1f) * amin;
  const Case cases[] = {
      {"small change: alpha moves by amin", cur(0.7f), prev(0.6f), amin, 1, cur(slow)},
      {"change of 0.2: the weight grows with the change", cur(0.7f), prev(0.5f), 0.0f, 1, cur(ramp)},
      {"alpha step of 0.45 follows at once", cur(0.75f), prev(0.3f), 0.0f, 1, cur(0.75f)},
      {"alpha step of 0.6 follows at once", cur(0.2f), prev(0.8f), 0.0f, 1, cur(0.2f)},
      {"alpha falls 0.1 to 0.01: previous colour, alpha by amin", cur(0.01f), prev(0.1f), amin, 1,
       RGBA{0.1f * fall, 0.2f * fall, 0.3f * fall, fall}},
      {"cold frame: the current picture", cur(0.7f), prev(0.6f), amin, 0, cur(0.7f)},
      {"both nearly transparent: black", cur(0.01f), prev(0.0005f), amin, 1,
       RGBA{0, 0, 0, 0.0005f + (0.01f - 0.0005f) * amin}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectNear(Stabilise(c.current, c.previous, c.amin, c.warm), c.expected, 1e-5f);
  }
}

}  // namespace
