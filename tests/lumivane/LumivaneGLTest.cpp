// "Kiv Lumivane" end to end: the built plug-in in the strict host, on small
// synthetic frames, through the whole frame pipeline.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "StrictHost.h"

namespace {

using ffglhost::Image;
using kivtest::StrictHost;

// The plug-in clock follows the host time, so bars depend on the frame times
// the tests choose. Set before the plug-in's first frame in this process.
const bool kDemoClock = [] { return setenv("FX_DEMO_CLOCK", "1", 1) == 0; }();

constexpr int kSize = 80;  // 40 bar rows of two pixels each

struct Rect {
  int x0, y0, x1, y1;  // pixels, top row first, end exclusive
  bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  int distance(int x, int y) const {
    const int dx = x < x0 ? x0 - x : (x >= x1 ? x - x1 + 1 : 0);
    const int dy = y < y0 ? y0 - y : (y >= y1 ? y - y1 + 1 : 0);
    return dx > dy ? dx : dy;
  }
};

const Rect kPerson{30, 20, 50, 60};

// An opaque figure of one colour on a transparent background.
Image Figure(const Rect& person, uint8_t r = 150, uint8_t g = 120, uint8_t b = 90) {
  Image image(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      if (person.contains(x, y)) {
        uint8_t* p = image.pixel(x, y);
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
      }
  return image;
}

Image Uniform(uint8_t grey, uint8_t alpha) {
  Image image(kSize, kSize);
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = image.rgba[i + 1] = image.rgba[i + 2] = grey;
    image.rgba[i + 3] = alpha;
  }
  return image;
}

bool Near(const uint8_t* a, const uint8_t* b, int tolerance) {
  for (int c = 0; c < 4; ++c)
    if (std::abs(int(a[c]) - int(b[c])) > tolerance) return false;
  return true;
}

// Pixels where the output is not the input: where bars are drawn.
std::set<std::pair<int, int>> Changed(const Image& input, const Image& output, int tolerance = 3) {
  std::set<std::pair<int, int>> changed;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      if (!Near(input.pixel(x, y), output.pixel(x, y), tolerance)) changed.insert({x, y});
  return changed;
}

void ExpectValidPremultiplied(const Image& image) {
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.pixel(x, y);
      ASSERT_TRUE(p[0] <= p[3] && p[1] <= p[3] && p[2] <= p[3])
          << "colour above alpha at (" << x << ", " << y << "): " << int(p[0]) << " " << int(p[1]) << " "
          << int(p[2]) << " " << int(p[3]);
    }
}

class LumivaneGLTest : public kivtest::GLTest {
 protected:
  // A few frames so that every history is past its warm-up; the last picture.
  static Image Settle(StrictHost& host, const Image& input, double start = 1.0, int frames = 4) {
    for (int i = 0; i < frames; ++i) EXPECT_TRUE(host.Process(input, start + i / 30.0));
    Image output = host.output();
    ExpectValidPremultiplied(output);
    return output;
  }
  // Frozen bars on most rows, over an undimmed picture: every changed pixel
  // belongs to a bar.
  static void Freeze(StrictHost& host) {
    host.Set("Rate=0");
    host.Set("Amount=1");
    host.Set("Keep=1");
  }
};

TEST_F(LumivaneGLTest, BarsStayWithinReachOfThePerson) {
  const struct {
    const char* reach;
    int farthest;  // pixels from the figure that a bar may reach
    int beyond;    // some bar pixel lies at least this far out
  } cases[] = {
      {"Reach=0", 5, 0},    // only the wide mask's own blur
      {"Reach=1", 17, 7},   // probes 0.15 frame heights (12 px) out, plus the blur
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reach);
    StrictHost host(kSize, kSize);
    Freeze(host);
    host.Set(c.reach);
    const Image input = Figure(kPerson);
    const auto changed = Changed(input, Settle(host, input));
    ASSERT_FALSE(changed.empty());
    int farthest = 0;
    for (auto [x, y] : changed) farthest = std::max(farthest, kPerson.distance(x, y));
    EXPECT_LE(farthest, c.farthest);
    EXPECT_GE(farthest, c.beyond);
  }
}

TEST_F(LumivaneGLTest, NoPersonNoBarsUnlessFullFrame) {
  const Image empty = Uniform(0, 0);
  {
    StrictHost host(kSize, kSize);
    Freeze(host);
    EXPECT_TRUE(Changed(empty, Settle(host, empty), 0).empty());
  }
  StrictHost host(kSize, kSize);
  Freeze(host);
  host.Set("Scope=Full Frame");
  const Image output = Settle(host, empty);
  int opaque = 0;
  for (size_t i = 3; i < output.rgba.size(); i += 4) opaque += output.rgba[i] >= 200;
  EXPECT_GT(opaque, kSize * kSize / 10) << "bars over the transparent frame";
}

TEST_F(LumivaneGLTest, RowsAreOneFortiethOfTheHeightAndScanLinesEverySecondPixelRow) {
  StrictHost host(kSize, kSize);
  Freeze(host);
  host.Set("Scope=Full Frame");
  const Image input = Uniform(128, 255);
  const Image output = Settle(host, input);
  const auto changed = Changed(input, output);
  auto columns = [&](int rowFromBottom) {
    std::set<int> xs;
    for (auto [x, y] : changed)
      if (kSize - 1 - y == rowFromBottom) xs.insert(x);
    return xs;
  };
  int barRows = 0, bandEdges = 0, lit = 0, oddPixels = 0;
  for (int band = 0; band < 40; ++band) {
    const auto lower = columns(2 * band), upper = columns(2 * band + 1);
    EXPECT_EQ(lower, upper) << "band " << band << " differs between its two pixel rows";
    // Rows of four pixels would never change between bands 2k and 2k + 1.
    if (band % 2 == 0 && upper != columns(2 * band + 2)) ++bandEdges;
    if (lower.empty()) continue;
    ++barRows;
    // Even rows (from the bottom) have no scan-line: one colour along the bar.
    const uint8_t* even = output.pixel(*lower.begin(), kSize - 1 - 2 * band);
    for (int x : lower) EXPECT_TRUE(Near(output.pixel(x, kSize - 1 - 2 * band), even, 2)) << "band " << band;
    // Odd rows light some 3-pixel cells brighter; the others keep the even row's colour.
    std::map<int, bool> cellLit;
    for (int x : upper) {
      const uint8_t* odd = output.pixel(x, kSize - 1 - (2 * band + 1));
      const bool on = !Near(odd, even, 2);
      if (on) {
        EXPECT_GT(odd[0] + odd[1] + odd[2], even[0] + even[1] + even[2]) << "band " << band;
      }
      auto [cell, fresh] = cellLit.insert({x / 3, on});
      if (!fresh) {
        EXPECT_EQ(cell->second, on) << "band " << band << ": cell " << x / 3 << " is not one piece";
      }
      lit += on;
      ++oddPixels;
    }
  }
  // About 70% of the cells are lit.
  ASSERT_GT(oddPixels, 200);
  EXPECT_GT(lit, oddPixels * 55 / 100);
  EXPECT_LT(lit, oddPixels * 85 / 100);
  EXPECT_GT(barRows, 15);
  EXPECT_GT(bandEdges, 5) << "bars change from one two-pixel band to the next";
}

TEST_F(LumivaneGLTest, RateZeroFreezesBarsThatStillFollowThePerson) {
  StrictHost host(kSize, kSize);
  Freeze(host);
  const Image left = Figure({10, 20, 30, 60}), right = Figure({50, 20, 70, 60});
  const auto early = Changed(left, Settle(host, left, 1.0));
  const auto late = Changed(left, Settle(host, left, 7.3));
  EXPECT_EQ(early, late);
  const auto moved = Changed(right, Settle(host, right, 8.0, 6));
  ASSERT_FALSE(moved.empty());
  int meanX = 0;
  for (auto [x, y] : moved) meanX += x;
  EXPECT_GT(meanX / int(moved.size()), 45) << "bars moved with the person";
}

TEST_F(LumivaneGLTest, RateChangesBarsOverTime) {
  StrictHost host(kSize, kSize);
  host.Set("Rate=20");
  host.Set("Amount=1");
  host.Set("Keep=1");
  host.Set("Scope=Full Frame");
  const Image input = Uniform(128, 255);
  const auto first = Changed(input, Settle(host, input, 1.0));
  const auto second = Changed(input, Settle(host, input, 1.5));
  EXPECT_NE(first, second);
}

TEST_F(LumivaneGLTest, PictureOutsideBarsAndAtTheEnds) {
  const Image input = Figure(kPerson);
  // Amount 0: the source times Keep; Mix 0: the input itself.
  const struct {
    const char* set;
    float keep;
  } cases[] = {{"Amount=0", 0.7f}, {"Mix=0", 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    StrictHost host(kSize, kSize);
    host.Set("Amount=1");
    host.Set("Keep=0.7");
    host.Set(c.set);
    const Image output = Settle(host, input);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const uint8_t* in = input.pixel(x, y);
        const uint8_t want[4] = {uint8_t(in[0] * c.keep + 0.5f), uint8_t(in[1] * c.keep + 0.5f),
                                 uint8_t(in[2] * c.keep + 0.5f), in[3]};
        ASSERT_TRUE(Near(output.pixel(x, y), want, 2)) << "at (" << x << ", " << y << ")";
      }
  }
}

TEST_F(LumivaneGLTest, KeepZeroBlackensEverythingButTheBars) {
  StrictHost host(kSize, kSize);
  Freeze(host);
  const Image input = Figure(kPerson);
  const auto bars = Changed(input, Settle(host, input));
  host.Set("Keep=0");
  const Image output = Settle(host, input);
  int checked = 0;
  for (int y = kPerson.y0; y < kPerson.y1; ++y)
    for (int x = kPerson.x0; x < kPerson.x1; ++x) {
      if (bars.count({x, y})) continue;
      const uint8_t black[4] = {0, 0, 0, 255};
      ASSERT_TRUE(Near(output.pixel(x, y), black, 1)) << "at (" << x << ", " << y << ")";
      ++checked;
    }
  EXPECT_GT(checked, 50);
}


// A host may send any float. Whatever the values, the picture stays valid
// premultiplied colour and the strict host sees the state it expects.
TEST_F(LumivaneGLTest, OutOfRangeValuesKeepTheOutputValid) {
  const Image input = Figure(kPerson);
  const float extremes[] = {-1e30f, -1.0f, 1e6f, 1e30f};
  for (float value : extremes) {
    SCOPED_TRACE(value);
    StrictHost host(kSize, kSize);
    for (const auto& parameter : host.info().parameters)
      host.Set(parameter.name + "=" + std::to_string(value));
    Settle(host, input, 1.0, 3);
  }
  StrictHost host(kSize, kSize);
  for (const auto& parameter : host.info().parameters) {
    SCOPED_TRACE(parameter.name);
    host.Set(parameter.name + "=1e30");
    Settle(host, input, 2.0, 2);
  }
}

}  // namespace
