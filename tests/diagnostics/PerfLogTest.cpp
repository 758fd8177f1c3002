// The "perf.log" line: fixed columns, so that lines of different sizes and
// instances stay aligned.
#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <regex>

#include "framework/diagnostics/PerfLog.h"

namespace {

using kivfx::FormatPerfLine;
using kivfx::PerfLine;

// A four-digit width fills its column, and fps 59.96 prints as 60.0 with one decimal.
PerfLine Sample() {
  PerfLine line;
  line.timeOfDay = "2026-12-13 21:05:09";
  line.name = "Kiv Lumivane";
  line.width = 1920, line.height = 1080;
  line.scale = 1.0f;
  line.fps = 59.96;
  line.gpuAverage = 1.234, line.gpuMax = 2.5;
  line.cpuAverage = 0.4, line.cpuMax = 0.91;
  return line;
}

// Fields are joined by two spaces, the name padded to 16, times printed with two decimals and the
// line ended by a newline.
TEST(PerfLogTest, TheWholeLine) {
  EXPECT_EQ(FormatPerfLine(Sample()),
            "2026-12-13 21:05:09  Kiv Lumivane       1920x1080  scale 100%   60.0 fps  gpu   1.23 ms (max   2.50)  "
            "cpu  0.40 ms (max  0.91)\n");
}

TEST(PerfLogTest, Fields) {
  struct Case {
    const char* what;
    void (*change)(PerfLine&);
    const char* expected;  // found in the line
  };
  // Each expected piece includes its neighbours so that padding is checked: 640 right-aligned in 5
  // gives "  640" after the two-space separator, and 360 left-aligned gives "360  " before the
  // space ahead of scale.
  const Case cases[] = {
      {"size: width right-aligned in 5, x, height left-aligned in 5",
       [](PerfLine& l) { l.width = 640, l.height = 360; }, "    640x360   scale"},
      {"a 1920 x 1080 viewport", [](PerfLine&) {}, "   1920x1080  scale"},
      {"scale 0.75 in three characters", [](PerfLine& l) { l.scale = 0.75f; }, "scale  75%"},
      {"scale 0.5", [](PerfLine& l) { l.scale = 0.5f; }, "scale  50%"},
      {"no GPU sample", [](PerfLine& l) { l.gpuAverage = -1.0, l.gpuMax = 0.0; }, "gpu  -1.00 ms (max   0.00)"},
      {"name padded to 16", [](PerfLine& l) { l.name = "Scan"; }, "  Scan               1920x"},
      {"name cut at 16", [](PerfLine& l) { l.name = "A Very Long Effect Name"; }, "  A Very Long Effe   1920x"},
      {"no registration", [](PerfLine& l) { l.name = ""; }, ":09                     1920x"},
      {"fps with one decimal in 5", [](PerfLine& l) { l.fps = 7.31; }, "    7.3 fps"},
  };
  // Every case starts from Sample, so only its own change differs from the whole line checked
  // above.
  for (const Case& c : cases) {
    PerfLine line = Sample();
    c.change(line);
    const std::string text = FormatPerfLine(line);
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.what << ": " << text;
    EXPECT_EQ(text.back(), '\n') << c.what;
  }
}

// Huge fps, a NaN maximum and a negative scale must still give exactly one newline, at the very
// end.
TEST(PerfLogTest, OddNumbersStillMakeOneLine) {
  PerfLine line = Sample();
  line.fps = 1e300, line.cpuMax = std::numeric_limits<double>::quiet_NaN(), line.scale = -1.0f;
  const std::string text = FormatPerfLine(line);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\n'), text.size() - 1);
}

// Only the shape is checked, because the current local time differs on every run.
TEST(PerfLogTest, TimeOfDayInLocalTime) {
  const std::string text = kivfx::TimeOfDay(std::time(nullptr));
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << text;
}

}  // namespace
