// The scan effect's body in its assembled main program, on a tiny input with
// a synthetic mask field: where bars go, how rows and scan-lines are laid
// out, and what Amount, Keep and Mix do to the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ScanProgram.h"

namespace {

using bodytest::DrawInputs;
using bodytest::RGBA;
using kivtest::ProbeTarget;
using kivtest::ProbeTexture;

constexpr int kW = 64, kH = 80;  // 40 bar rows of two pixel rows each
constexpr int kField = 16;

using Picture = std::vector<float>;
using Params = std::map<std::string, float>;

RGBA At(const Picture& p, int x, int y) {
  const size_t i = (size_t(y) * kW + x) * 4;
  return {p[i], p[i + 1], p[i + 2], p[i + 3]};
}

Picture Make(int w, int h, const std::function<RGBA(int, int)>& texel) {
  Picture p;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const RGBA t = texel(x, y);
      p.insert(p.end(), t.begin(), t.end());
    }
  return p;
}

const Picture kGrey = Make(kW, kH, [](int, int) { return RGBA{0.5f, 0.5f, 0.5f, 1}; });

// Straight colour (x/64, y/80, 0.5) at alphas from 0.2 to 1, premultiplied.
const Picture kGradient = Make(kW, kH, [](int x, int y) {
  const float a = 0.2f + 0.8f * float((x * 7 + y * 3) % 11) / 10.0f;
  return RGBA{x / 64.0f * a, y / 80.0f * a, 0.5f * a, a};
});

class LumivaneBodyGLTest : public bodytest::ScanProgramGLTest {
 protected:
  void SetUp() override {
    ScanProgramGLTest::SetUp();
    program_ = MainProgram();
    ASSERT_TRUE(program_->valid());
  }
  void TearDown() override {
    program_.reset();
    ScanProgramGLTest::TearDown();
  }

  // The wide mask channel b as a function of the field's horizontal uv; the
  // other channels follow it.
  Picture Render(const Picture& input, const std::function<float(float)>& wideMask, const Params& params,
                 float time = 0.0f) {
    const Picture field = Make(kField, kField, [&](int x, int) {
      const float b = wideMask((x + 0.5f) / kField);
      return RGBA{b, b, b, 0.5f};
    });
    ProbeTexture inputTexture(kW, kH, input);
    ProbeTexture fieldTexture(kField, kField, field, GL_RGBA32F, GL_LINEAR);
    ProbeTarget target(kW, kH);
    DrawInputs in;
    in.input = inputTexture.id();
    in.maskField = fieldTexture.id();
    in.time = time;
    in.parameters = params;
    Draw(*program_, target, in);
    return target.read();
  }

  // Which pixels carry a bar: those that differ from the same picture without bars.
  std::vector<bool> BarPixels(const Picture& input, const std::function<float(float)>& wideMask, Params params) {
    const Picture withBars = Render(input, wideMask, params);
    params["Amount"] = 0.0f;
    const Picture without = Render(input, wideMask, params);
    std::vector<bool> bars(kW * kH);
    for (size_t i = 0; i < bars.size(); ++i)
      for (int c = 0; c < 4; ++c)
        if (std::abs(withBars[i * 4 + c] - without[i * 4 + c]) > 1e-4f) bars[i] = true;
    return bars;
  }

  std::unique_ptr<kivtest::ProbeProgram> program_;
};

float Everywhere(float) { return 1.0f; }

float Smoothstep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

TEST_F(LumivaneBodyGLTest, AmountZeroLeavesTheSourceScaledByKeep) {
  // Time 0 is time step 0, where the bottom row's random value is exactly 0:
  // even that row carries no bar.
  for (float keep : {0.9f, 0.0f, 1.0f}) {
    SCOPED_TRACE(testing::Message() << "Keep " << keep);
    const Picture out = Render(kGradient, Everywhere, {{"Amount", 0.0f}, {"Keep", keep}});
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const RGBA source = At(kGradient, x, y), got = At(out, x, y);
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(got[c], source[c] * keep, 1e-5f) << x << ", " << y;
        ASSERT_NEAR(got[3], source[3], 1e-6f) << x << ", " << y;
      }
  }
}

TEST_F(LumivaneBodyGLTest, ReadsOnlyTheVisiblePartOfTheInput) {
  // The same picture in the bottom-left quarter of a texture twice as large,
  // with bright padding that must never show.
  const Picture padded = Make(2 * kW, 2 * kH, [](int x, int y) {
    return x < kW && y < kH ? At(kGradient, x, y) : RGBA{1, 0, 1, 1};
  });
  ProbeTexture inputTexture(2 * kW, 2 * kH, padded);
  ProbeTexture fieldTexture(kField, kField, Make(kField, kField, [](int, int) { return RGBA{1, 1, 1, 0.5f}; }));
  ProbeTarget target(kW, kH);
  DrawInputs in;
  in.input = inputTexture.id();
  in.maskField = fieldTexture.id();
  in.maxUV = {0.5f, 0.5f};
  in.parameters = {{"Amount", 0.0f}, {"Keep", 1.0f}};
  Draw(*program_, target, in);
  const Picture out = target.read();
  for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], kGradient[i], 1e-5f) << "value " << i;
}

TEST_F(LumivaneBodyGLTest, MixZeroGivesTheInput) {
  const Picture out = Render(kGradient, Everywhere, {{"Amount", 1.0f}, {"Mix", 0.0f}, {"Volume_3D", 1.0f}});
  for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], kGradient[i], 1e-5f) << "value " << i;
}

TEST_F(LumivaneBodyGLTest, BarsAreSpansOnFortyRows) {
  const std::vector<bool> bars = BarPixels(kGrey, Everywhere, {{"Amount", 1.0f}, {"Rate", 0.0f}});
  std::set<int> barRows;
  for (int row = 0; row < 40; ++row) {
    SCOPED_TRACE(testing::Message() << "bar row " << row);
    // Both pixel rows of a bar row carry the same span.
    for (int x = 0; x < kW; ++x) ASSERT_EQ(bars[2 * row * kW + x], bars[(2 * row + 1) * kW + x]) << "x " << x;
    int first = -1, last = -1, count = 0;
    for (int x = 0; x < kW; ++x)
      if (bars[2 * row * kW + x]) {
        if (first < 0) first = x;
        last = x;
        ++count;
      }
    if (count == 0) continue;
    barRows.insert(row);
    EXPECT_EQ(count, last - first + 1) << "one unbroken span";
    EXPECT_LE(count, int(0.7f * kW) + 1);
    if (last < kW - 1) {
      EXPECT_GE(count, int(0.2f * kW) - 1) << "a span is at least 0.2 wide unless cut by the edge";
    }
  }
  // About 70% of the rows at Amount 1.
  EXPECT_GE(barRows.size(), 18u);
  EXPECT_LE(barRows.size(), 37u);

  // A smaller Amount keeps a subset of the same rows.
  const std::vector<bool> fewer = BarPixels(kGrey, Everywhere, {{"Amount", 0.4f}, {"Rate", 0.0f}});
  std::set<int> fewerRows;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (fewer[y * kW + x]) fewerRows.insert(y / 2);
  EXPECT_LT(fewerRows.size(), barRows.size());
  for (int row : fewerRows) EXPECT_TRUE(barRows.count(row)) << "row " << row;
}

TEST_F(LumivaneBodyGLTest, ScanLinesLightCellsOnEverySecondPixelRow) {
  const Params params = {{"Amount", 1.0f}, {"Rate", 0.0f}};
  const std::vector<bool> bars = BarPixels(kGrey, Everywhere, params);
  const Picture out = Render(kGrey, Everywhere, params);
  int litCells = 0, cells = 0;
  for (int row = 0; row < 40; ++row) {
    const int evenRow = 2 * row, oddRow = 2 * row + 1;
    int first = -1;
    for (int x = 0; x < kW && first < 0; ++x)
      if (bars[evenRow * kW + x]) first = x;
    if (first < 0) continue;
    SCOPED_TRACE(testing::Message() << "bar row " << row);
    const RGBA plain = At(out, first, evenRow);
    for (int x = 0; x < kW; ++x) {
      if (!bars[evenRow * kW + x]) continue;
      // Even pixel rows have no scan-line: one colour along the whole bar.
      const RGBA even = At(out, x, evenRow);
      for (int c = 0; c < 4; ++c) ASSERT_NEAR(even[c], plain[c], 1e-5f) << "x " << x;
      // Odd rows: either the same colour, or the lit colour for a whole 3-pixel cell.
      const RGBA odd = At(out, x, oddRow);
      const bool lit = std::abs(odd[0] - plain[0]) + std::abs(odd[1] - plain[1]) + std::abs(odd[2] - plain[2]) > 1e-4f;
      const int cellStart = x - x % 3;
      if (x == cellStart || x == first) {
        ++cells;
        litCells += lit;
      }
      if (x > cellStart && x > first) {
        const RGBA previous = At(out, x - 1, oddRow);
        for (int c = 0; c < 4; ++c) ASSERT_NEAR(odd[c], previous[c], 1e-5f) << "cell of x " << x;
      }
      if (lit) {
        EXPECT_GT(odd[0] + odd[1] + odd[2], plain[0] + plain[1] + plain[2]) << "x " << x;
      }
    }
  }
  ASSERT_GT(cells, 0);
  // About 70% of the cells are lit.
  EXPECT_GT(litCells, cells / 2);
  EXPECT_LT(litCells, cells * 9 / 10);
}

TEST_F(LumivaneBodyGLTest, BarsReachBeyondTheWideMaskByReach) {
  // The wide mask covers the left quarter of the frame.
  auto leftQuarter = [](float u) { return u < 0.25f ? 1.0f : 0.0f; };
  auto columnsWithBars = [&](const std::vector<bool>& bars) {
    std::set<int> columns;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (bars[y * kW + x]) columns.insert(x);
    return columns;
  };
  auto uOf = [](int x) { return (x + 0.5f) / kW; };

  // Reach 0: bars only where the (filtered) wide mask itself is above 0.05.
  const std::set<int> near = columnsWithBars(BarPixels(kGrey, leftQuarter, {{"Amount", 1.0f}, {"Reach", 0.0f}}));
  ASSERT_FALSE(near.empty());
  EXPECT_LT(uOf(*near.begin()), 0.25f);
  EXPECT_LT(uOf(*near.rbegin()), 0.29f);

  // Reach 1: probes 0.15 frame heights away (0.1875 of the width at this
  // aspect) find the mask, with 0.8 of its weight.
  const std::set<int> far = columnsWithBars(BarPixels(kGrey, leftQuarter, {{"Amount", 1.0f}, {"Reach", 1.0f}}));
  ASSERT_FALSE(far.empty());
  EXPECT_GT(uOf(*far.rbegin()), 0.38f);
  EXPECT_LT(uOf(*far.rbegin()), 0.48f);

  // Nobody in the picture: no bar anywhere.
  EXPECT_TRUE(columnsWithBars(BarPixels(kGrey, [](float) { return 0.0f; }, {{"Amount", 1.0f}, {"Reach", 1.0f}}))
                  .empty());
}

TEST_F(LumivaneBodyGLTest, BarStrengthRampsWithTheInfluenceAroundEachPixel) {
  // The wide mask falls linearly from 0.4 at the left edge to 0 at the middle.
  auto falling = [](float u) { return std::max(0.0f, 0.4f - 0.8f * u); };
  // The same filtered field on the CPU: linear between texel centres, edge texels beyond.
  auto sampled = [&](float u) {
    const float t = std::clamp(u, 0.0f, 1.0f) * kField - 0.5f;
    const int i = int(std::floor(t));
    const float f = t - i;
    auto texel = [&](int k) { return falling((std::clamp(k, 0, kField - 1) + 0.5f) / kField); };
    return texel(i) * (1 - f) + texel(i + 1) * f;
  };
  const float aspect = float(kW) / kH;
  for (float reach : {0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(testing::Message() << "Reach " << reach);
    const Params params = {{"Amount", 1.0f}, {"Rate", 0.0f}, {"Reach", reach}};
    Params none = params;
    none["Amount"] = 0.0f;
    const Picture full = Render(kGrey, Everywhere, params);
    const Picture base = Render(kGrey, Everywhere, none);
    const Picture graded = Render(kGrey, falling, params);
    int checked = 0;
    // Even pixel rows carry no scan-line: the output moves from the bar-free
    // colour towards the full bar colour by exactly the bar strength.
    for (int y = 0; y < kH; y += 2)
      for (int x = 0; x < kW; ++x) {
        const RGBA f = At(full, x, y), b = At(base, x, y), g = At(graded, x, y);
        int c = 0;
        for (int k = 1; k < 3; ++k)
          if (std::abs(f[k] - b[k]) > std::abs(f[c] - b[c])) c = k;
        if (std::abs(f[c] - b[c]) < 0.05f) continue;  // no bar in this row here
        const float u = (x + 0.5f) / kW;
        float influence = sampled(u);
        for (int i = 0; i < 6; ++i) {
          const float angle = 6.28318530718f * i / 6.0f;
          influence = std::max(influence, 0.8f * sampled(u + std::cos(angle) / aspect * reach * 0.15f));
        }
        const float expected = Smoothstep(0.05f, 0.3f, influence);
        EXPECT_NEAR((g[c] - b[c]) / (f[c] - b[c]), expected, 0.02f) << "x " << x << ", y " << y;
        ++checked;
      }
    EXPECT_GT(checked, 100);
  }
}

TEST_F(LumivaneBodyGLTest, BarColourIsTheHueModulatedByTheShiftedSource) {
  // Keep 0 leaves only the bar. Off the scan-lines a full bar covers 55% with
  // hueRGB(Hue ± 0.04, 0.7) × 0.6, of which 40% is scaled by twice the luma
  // of the (uniform) source: value 0.6 × 0.55 × (0.6 + 0.8 × luma).
  struct Case {
    float hue, grey;
  };
  const Case cases[] = {{0.78f, 0.5f}, {0.02f, 0.25f}, {0.5f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Hue " << c.hue << ", source grey " << c.grey);
    const Picture source = Make(kW, kH, [&](int, int) { return RGBA{c.grey, c.grey, c.grey, 1}; });
    const Params params = {{"Amount", 1.0f}, {"Rate", 0.0f}, {"Keep", 0.0f}, {"Hue", c.hue}};
    const std::vector<bool> bars = BarPixels(source, Everywhere, params);
    const Picture out = Render(source, Everywhere, params);
    int checked = 0, lit = 0;
    for (int y = 0; y < kH; y += 2)
      for (int x = 0; x < kW; ++x) {
        if (!bars[y * kW + x]) continue;
        const RGBA p = At(out, x, y);
        const float mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
        ASSERT_NEAR(mx, 0.6f * 0.55f * (0.6f + 0.8f * c.grey), 1e-4f) << x << ", " << y;
        ASSERT_NEAR((mx - mn) / mx, 0.7f, 1e-4f) << x << ", " << y;
        // Hue of the colour, as a fraction of the circle, within 0.04 of Hue.
        float h = mx == p[0] ? (p[1] - p[2]) / (mx - mn) : mx == p[1] ? 2 + (p[2] - p[0]) / (mx - mn)
                                                                    : 4 + (p[0] - p[1]) / (mx - mn);
        h /= 6.0f;
        const float off = std::remainder(h - c.hue, 1.0f);
        ASSERT_LE(std::abs(off), 0.04f + 1e-4f) << x << ", " << y;
        // The scan row above: the same colour, or a lit cell at 1.2 times the
        // full value, fully covering (each channel clipped at 1).
        const RGBA q = At(out, x, y + 1);
        const float qmx = std::max({q[0], q[1], q[2]});
        if (std::abs(qmx - mx) > 1e-4f) {
          ASSERT_NEAR(qmx, std::min(1.0f, 1.2f * (0.6f + 0.8f * c.grey)), 1e-4f) << x << ", " << y + 1;
          ++lit;
        }
        ++checked;
      }
    EXPECT_GT(checked, 100);
    EXPECT_GT(lit, checked / 2);
  }
}

TEST_F(LumivaneBodyGLTest, ShiftedCopyComesFromWithinAFortiethOfTheWidth) {
  // Left half black, right half white; Keep 0 leaves the bar alone, whose
  // value off the scan-lines is 0.33 × (0.6 + 0.8 × luma of the shifted sample).
  const Picture source = Make(kW, kH, [](int x, int) {
    const float c = x < kW / 2 ? 0.0f : 1.0f;
    return RGBA{c, c, c, 1};
  });
  const Params params = {{"Amount", 1.0f}, {"Rate", 0.0f}, {"Keep", 0.0f}};
  const std::vector<bool> bars = BarPixels(source, Everywhere, params);
  const Picture out = Render(source, Everywhere, params);
  int checked = 0;
  for (int y = 0; y < kH; y += 2)
    for (int x = 0; x < kW; ++x) {
      const float u = (x + 0.5f) / kW;
      if (!bars[y * kW + x] || std::abs(u - 0.5f) < 0.03f) continue;
      const RGBA p = At(out, x, y);
      const float side = u < 0.5f ? 0.0f : 1.0f;
      ASSERT_NEAR(std::max({p[0], p[1], p[2]}), 0.33f * (0.6f + 0.8f * side), 1e-4f) << x << ", " << y;
      ++checked;
    }
  EXPECT_GT(checked, 100);
}

TEST_F(LumivaneBodyGLTest, Volume3DShadesOnlyWhereTheBodyHasShape) {
  auto render = [&](const std::function<float(float)>& wideMask, float volume) {
    return Render(kGradient, wideMask, {{"Amount", 1.0f}, {"Rate", 0.0f}, {"Volume_3D", volume}});
  };
  // A flat field is a flat surface: the volume shading leaves it unchanged.
  const Picture flat = render(Everywhere, 0.0f), flatShaded = render(Everywhere, 1.0f);
  for (size_t i = 0; i < flat.size(); ++i) ASSERT_NEAR(flatShaded[i], flat[i], 1e-4f) << "value " << i;
  // A rounded body is shaded.
  auto body = [](float u) { return std::clamp(1.0f - std::abs(u - 0.5f) * 3.0f, 0.0f, 1.0f); };
  EXPECT_FALSE(render(body, 0.0f) == render(body, 1.0f));
}

TEST_F(LumivaneBodyGLTest, BarsShowOverTransparentInput) {
  const Picture clear = Make(kW, kH, [](int, int) { return RGBA{0, 0, 0, 0}; });
  const Params params = {{"Amount", 1.0f}, {"Rate", 0.0f}};
  const std::vector<bool> bars = BarPixels(clear, Everywhere, params);
  const Picture out = Render(clear, Everywhere, params);
  int barCount = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      barCount += bars[y * kW + x];
      EXPECT_NEAR(At(out, x, y)[3], bars[y * kW + x] ? 0.9f : 0.0f, 1e-5f) << x << ", " << y;
    }
  EXPECT_GT(barCount, 0);
}

TEST_F(LumivaneBodyGLTest, BarsChangeOnlyAtRateSteps) {
  auto render = [&](float rate, float time) {
    return Render(kGrey, Everywhere, {{"Amount", 1.0f}, {"Rate", rate}}, time);
  };
  EXPECT_TRUE(render(4.0f, 0.05f) == render(4.0f, 0.2f)) << "one step of 1/4 s";
  EXPECT_FALSE(render(4.0f, 0.05f) == render(4.0f, 0.3f)) << "the next step";
  EXPECT_TRUE(render(0.0f, 0.0f) == render(0.0f, 7.7f)) << "Rate 0 freezes the bars";
}

TEST_F(LumivaneBodyGLTest, OutputIsAlwaysValidPremultipliedColour) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Picture halfClear = Make(kW, kH, [](int x, int y) {
    return x < kW / 2 ? RGBA{0, 0, 0, 0} : At(kGradient, x, y);
  });
  const Params cases[] = {
      {},
      {{"Amount", 1.0f}, {"Reach", 1.0f}, {"Rate", 20.0f}, {"Volume_3D", 1.0f}, {"Mix", 0.5f}},
      {{"Hue", -2.5f}, {"Keep", 4.0f}, {"Amount", 1.0f}},
      {{"Mix", 1.5f}, {"Amount", 1.0f}},
      {{"Mix", -0.5f}, {"Amount", 1.0f}},
      {{"Hue", nan}, {"Amount", 1.0f}},
      {{"Keep", nan}},
      {{"Reach", nan}, {"Rate", nan}},
  };
  for (const Params& params : cases) {
    std::string what;
    for (const auto& p : params) what += p.first + "=" + std::to_string(p.second) + " ";
    SCOPED_TRACE(what);
    const Picture out = Render(halfClear, [](float u) { return u < 0.6f ? 1.0f : 0.0f; }, params, 3.21f);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const RGBA p = At(out, x, y);
        for (float v : p) ASSERT_TRUE(std::isfinite(v)) << x << ", " << y;
        ASSERT_GE(p[3], 0.0f);
        ASSERT_LE(p[3], 1.0f);
        for (int c = 0; c < 3; ++c) {
          ASSERT_GE(p[c], 0.0f) << x << ", " << y;
          ASSERT_LE(p[c], p[3]) << x << ", " << y;
        }
      }
  }
}

}  // namespace
