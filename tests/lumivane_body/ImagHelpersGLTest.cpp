// The IMAG helper library, evaluated on the GPU inside a program assembled
// exactly like the scan effect's, against CPU references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ScanProgram.h"

namespace {

using bodytest::DrawInputs;
using bodytest::RGBA;
using kivtest::ProbeTarget;
using kivtest::ProbeTexture;

// The usual HSV definition, written independently of the shader's branchless form.
RGBA ReferenceHsv(float r, float g, float b) {
  // Hue comes from whichever channel is largest, with d as the chroma; for (1, 0.5, 0) red is
  // largest, h = 0.5 / 1 / 6 ≈ 0.083, saturation 1 and value 1.
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  float h = 0.0f;
  if (d > 0.0f) {
    // Ties go to the earlier branch: yellow (1, 1, 0) takes the red branch, h = (1 − 0) / 1 = 1,
    // then 1/6.
    if (mx == r) h = (g - b) / d;
    else if (mx == g) h = 2.0f + (b - r) / d;
    else h = 4.0f + (r - g) / d;
    h /= 6.0f;
    // This happens only in the red branch when blue exceeds green: (0.9, 0.1, 0.6) gives −0.5 /
    // 0.8 / 6 ≈ −0.104, wrapped to 0.896.
    if (h < 0.0f) h += 1.0f;
  }
  // Greys skip the hue block and keep hue 0; black gets saturation 0 instead of dividing by a zero
  // maximum.
  return {h, mx > 0.0f ? d / mx : 0.0f, mx, 1.0f};
}

RGBA ReferenceRgb(float h, float s, float v) {
  // Wraps any hue into [0, 1): 1.25 becomes 0.25, −0.25 becomes 0.75 and 3.9 becomes 0.9.
  h = h - std::floor(h);
  const float h6 = h * 6.0f;
  // The clamp keeps the table index at 5 if h6 ever comes out as 6 after float rounding.
  const int sector = std::min(5, int(h6));
  const float f = h6 - sector, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  // One row per sixth of the hue circle, giving red, green and blue in that sector.
  const float table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  return {table[sector][0], table[sector][1], table[sector][2], 1.0f};
}

class ImagHelpersGLTest : public bodytest::ScanProgramGLTest {
 protected:
  // Evaluates `expression` once per texel of `values` (w × 1); the expression
  // sees that texel as `v`. Returns the results.
  std::vector<RGBA> Evaluate(const std::string& expression, const std::vector<RGBA>& values, DrawInputs in = {}) {
    // Each value becomes one texel of a w × 1 float texture, flattened as four floats per entry.
    const int w = int(values.size());
    std::vector<float> flat;
    for (const RGBA& v : values) flat.insert(flat.end(), v.begin(), v.end());
    ProbeTexture valueTexture(w, 1, flat);
    ProbeTarget target(w, 1);
    // Because the target is also w × 1, the fragment at pixel x fetches texel x, so result x
    // belongs to value x.
    auto program = ProbeProgram("void main()\n{\n    vec4 v = texelFetch(probeValues, ivec2(gl_FragCoord.xy), 0);\n"
                                "    fragColor = " + expression + ";\n}\n");
    std::vector<RGBA> results;
    // A program that fails to build yields an empty vector, which the callers' size assertions
    // then report.
    if (!program->valid()) return results;
    // `in` is a copy, so setting the value texture here leaves the caller's inputs untouched.
    in.probeValues = valueTexture.id();
    Draw(*program, target, in);
    for (int x = 0; x < w; ++x) results.push_back(target.at(x, 0));
    return results;
  }
};

void ExpectNear(const RGBA& actual, const RGBA& expected, float tolerance) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
}

// Covers primaries, channel ties (yellow, white, grey), black and a near-black colour; alpha is
// unused because the expressions read only v.rgb.
const std::vector<RGBA> kColours = {
    {1, 0, 0, 0},       {0, 1, 0, 0},         {0, 0, 1, 0},        {1, 1, 0, 0},      {0.5f, 0.5f, 0.5f, 0},
    {0, 0, 0, 0},       {1, 0.5f, 0, 0},      {0.2f, 0.4f, 0.9f, 0}, {0.9f, 0.1f, 0.6f, 0}, {0.3f, 0.8f, 0.75f, 0},
    {0.05f, 0.02f, 0.01f, 0}, {1, 1, 1, 0},   {0.6f, 0.3f, 0.3f, 0}, {0.25f, 0.5f, 0.5f, 0},
};

TEST_F(ImagHelpersGLTest, Rgb2hsvMatchesTheUsualDefinition) {
  const std::vector<RGBA> hsv = Evaluate("vec4(rgb2hsv(v.rgb), 1.0)", kColours);
  ASSERT_EQ(hsv.size(), kColours.size());
  for (size_t i = 0; i < kColours.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "colour " << i);
    ExpectNear(hsv[i], ReferenceHsv(kColours[i][0], kColours[i][1], kColours[i][2]), 2e-5f);
  }
}

TEST_F(ImagHelpersGLTest, Hsv2rgbUndoesRgb2hsv) {
  const std::vector<RGBA> back = Evaluate("vec4(hsv2rgb(rgb2hsv(v.rgb)), 1.0)", kColours);
  ASSERT_EQ(back.size(), kColours.size());
  for (size_t i = 0; i < kColours.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "colour " << i);
    ExpectNear(back[i], {kColours[i][0], kColours[i][1], kColours[i][2], 1}, 2e-5f);
  }
}

TEST_F(ImagHelpersGLTest, HueRGBWrapsTheHueAtFullValue) {
  // v = (hue, saturation).
  const std::vector<RGBA> cases = {{0, 1, 0, 0},     {1.0f / 3, 1, 0, 0}, {1.25f, 1, 0, 0}, {-0.25f, 1, 0, 0},
                                   {0.78f, 0.7f, 0, 0}, {0.5f, 0, 0, 0},   {3.9f, 0.35f, 0, 0}};
  // Value is fixed at 1, so the reference is called with v = 1.
  const std::vector<RGBA> rgb = Evaluate("vec4(hueRGB(v.x, v.y), 1.0)", cases);
  ASSERT_EQ(rgb.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "hue " << cases[i][0] << ", saturation " << cases[i][1]);
    ExpectNear(rgb[i], ReferenceRgb(cases[i][0], cases[i][1], 1.0f), 2e-5f);
  }
}

TEST_F(ImagHelpersGLTest, ContrastFScalesAroundHalfAndClamps) {
  // v = (value, contrast, expected).
  const std::vector<RGBA> cases = {{0.75f, 0.5f, 1.0f, 0}, {0.6f, 0.25f, 0.65f, 0}, {0.3f, 0.0f, 0.3f, 0},
                                   {0.9f, 1.0f, 1.0f, 0},  {0.1f, 1.0f, 0.0f, 0},   {0.5f, 3.0f, 0.5f, 0},
                                   {0.45f, 1.0f, 0.35f, 0}};
  const std::vector<RGBA> out = Evaluate("vec4(contrastF(v.x, v.y))", cases);
  ASSERT_EQ(out.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_NEAR(out[i][0], cases[i][2], 1e-6f) << "case " << i;
}

// The expected counts equal floor(2.3 × rate): rate 4 gives 9, rate 20 gives 46 and 0.25 gives 0.
TEST_F(ImagHelpersGLTest, TickCountsRateStepsPerSecond) {
  // v = (rate, expected) at time 2.3 s.
  const std::vector<RGBA> cases = {{4, 9, 0, 0}, {0, 0, 0, 0}, {20, 46, 0, 0}, {0.25f, 0, 0, 0}, {1, 2, 0, 0}};
  DrawInputs in;
  in.time = 2.3f;
  const std::vector<RGBA> out = Evaluate("vec4(tick(v.x))", cases, in);
  ASSERT_EQ(out.size(), cases.size());
  // Exact equality, since whole step counts must come out as integers.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(out[i][0], cases[i][1]) << "rate " << cases[i][0];
}

TEST_F(ImagHelpersGLTest, VorGivesOrderedDistancesAndZeroOnAFeaturePoint) {
  std::vector<RGBA> points;
  // The points step across many cells, starting at negative x, so flooring is exercised on both
  // signs.
  for (int i = 0; i < 24; ++i) points.push_back({i * 0.731f - 7.3f, i * 0.377f + 2.1f, 0, 0});
  // The z and w channels evaluate vor at the own cell's feature point, floor plus hash22, where
  // the nearest distance must vanish and the second must not.
  const std::vector<RGBA> d = Evaluate("vec4(vor(v.xy), vor(floor(v.xy) + hash22(floor(v.xy))))", points);
  ASSERT_EQ(d.size(), points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "q " << points[i][0] << ", " << points[i][1]);
    EXPECT_GE(d[i][0], 0.0f);
    EXPECT_LE(d[i][0], d[i][1]) << "nearest before second-nearest";
    // The own cell's point lies within the same unit square, so it can be at most one diagonal,
    // √2, away.
    EXPECT_LE(d[i][0], std::sqrt(2.0f)) << "the own cell's point is never farther";
    EXPECT_LT(d[i][1], 9.0f) << "a second point is always found";
    EXPECT_NEAR(d[i][2], 0.0f, 1e-5f) << "on a feature point";
    EXPECT_GT(d[i][3], 0.0f);
  }
}

TEST_F(ImagHelpersGLTest, GrainStaysWithinHalfItsAmount) {
  // All 32 inputs are equal, so any spread in the result comes from the pixel position.
  std::vector<RGBA> amounts(32, RGBA{0.2f, 0, 0, 0});
  DrawInputs in;
  in.time = 12.34f;
  const std::vector<RGBA> g = Evaluate("vec4(grain(v.x), grain(0.0), 0.0, 0.0)", amounts, in);
  ASSERT_EQ(g.size(), amounts.size());
  float low = 1, high = -1;
  for (const RGBA& t : g) {
    // With an amount of 0.2, every value must stay within ±0.1.
    EXPECT_LE(std::abs(t[0]), 0.1f);
    EXPECT_EQ(t[1], 0.0f);
    low = std::min(low, t[0]);
    high = std::max(high, t[0]);
  }
  EXPECT_GT(high - low, 0.05f) << "grain varies from pixel to pixel";
}

class ImagSourceHelpersGLTest : public ImagHelpersGLTest {
 protected:
  // An 8 × 1 opaque input: black in columns 0..3, white in 4..7.
  void SetUp() override {
    // Base setup runs first, and TearDown releases the texture before the base teardown, in the
    // reverse order.
    ImagHelpersGLTest::SetUp();
    std::vector<float> picture;
    for (int x = 0; x < 8; ++x) {
      const float c = x < 4 ? 0.0f : 1.0f;
      picture.insert(picture.end(), {c, c, c, 1.0f});
    }
    input_ = std::make_unique<ProbeTexture>(8, 1, picture);
  }
  void TearDown() override {
    input_.reset();
    ImagHelpersGLTest::TearDown();
  }
  // Evaluated at every pixel of the 8 × 1 picture; v.x is the radius in pixels.
  std::vector<RGBA> AtEveryPixel(const std::string& expression, float radius) {
    DrawInputs in;
    in.input = input_->id();
    // Eight equal values make the 8 × 1 target line up pixel for pixel with the input picture.
    return Evaluate(expression, std::vector<RGBA>(8, RGBA{radius, 0, 0, 0}), in);
  }
  std::unique_ptr<ProbeTexture> input_;
};

TEST_F(ImagSourceHelpersGLTest, EdgeMagIsTheSobelMagnitude) {
  const std::vector<RGBA> edge = AtEveryPixel("vec4(edgeMag(i_uv / maxUV, v.x))", 1.0f);
  ASSERT_EQ(edge.size(), 8u);
  // Next to the step the three taps on one side are white: 1 + 2 + 1.
  const float expected[8] = {0, 0, 0, 4, 4, 0, 0, 0};
  for (int x = 0; x < 8; ++x) EXPECT_NEAR(edge[x][0], expected[x], 1e-5f) << "pixel " << x;
  // Two pixels apart, the pixels two away from the step see it as well.
  const std::vector<RGBA> wide = AtEveryPixel("vec4(edgeMag(i_uv / maxUV, v.x))", 2.0f);
  ASSERT_EQ(wide.size(), 8u);
  // At radius 2, pixel 2 reaches pixel 4, which is white, while pixel 1 reaches only pixels 3 and
  // −1, both black.
  EXPECT_NEAR(wide[2][0], 4.0f, 1e-5f);
  EXPECT_NEAR(wide[1][0], 0.0f, 1e-5f);
}

TEST_F(ImagSourceHelpersGLTest, BlurRWeighsCentreAndTwoRings) {
  const float radius = 1.0f;
  const std::vector<RGBA> blur = AtEveryPixel("vec4(blurR(i_uv / maxUV, v.x), 1.0)", radius);
  ASSERT_EQ(blur.size(), 8u);
  for (int x = 0; x < 8; ++x) {
    // The same taps on the CPU, reading the texel under each tap.
    auto white = [](float position) { return std::clamp(int(std::floor(position)), 0, 7) >= 4 ? 1.0f : 0.0f; };
    const float centre = x + 0.5f;
    // The weights are 2 for the centre, 1 for each of eight taps at the radius and 1.5 for each of
    // eight at half the radius: 2 + 8 + 12 = 22, the divisor below.
    float sum = 2.0f * white(centre);
    for (int i = 0; i < 8; ++i) {
      // The picture is a single row, so only the horizontal part of each tap direction matters;
      // the eight angles are 45° apart, offset by 0.39 rad.
      const float dx = std::cos(i * 0.785398f + 0.39f);
      sum += white(centre + dx * radius) + 1.5f * white(centre + dx * radius * 0.5f);
    }
    EXPECT_NEAR(blur[x][0], sum / 22.0f, 1e-5f) << "pixel " << x;
  }
}

}  // namespace
