// `ffglhost bench --passes` reads the plug-in's pass timer lines.
#include <gtest/gtest.h>

#include "commands/Benchmark.h"

namespace {

using ffglhost::ParsePassTimes;

// The eight values come back in the order stab, fields, hist, pre, state, main, blit, debris,
// matching the timer's line.
TEST(PassTimesParseTest, ReadsTheTimerLineAndNothingElse) {
  const auto times = ParsePassTimes(
      "passes ms: stab 0.125 fields 2.500 hist 0.000 pre 0.000 state 0.001 main 7.750 blit 0.300 debris 0.000");
  ASSERT_TRUE(times.has_value());
  EXPECT_EQ(*times, (ffglhost::PassTimes{0.125, 2.5, 0.0, 0.0, 0.001, 7.75, 0.3, 0.0}));

  // Empty text, unrelated output, a line with only two groups, groups in another order and a value
  // that is not a number must all give no result.
  for (const char* other : {"", "measuring 640x360 ...", "passes ms: stab 1 fields 2",
                            "passes ms: fields 0.1 stab 0.1 hist 0 pre 0 state 0 main 0 blit 0 debris 0",
                            "passes ms: stab x fields 0 hist 0 pre 0 state 0 main 0 blit 0 debris 0"})
    EXPECT_FALSE(ParsePassTimes(other).has_value()) << other;
}

}  // namespace
