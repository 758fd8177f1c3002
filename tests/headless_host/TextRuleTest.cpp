// What the validator takes for text in names, descriptions and display
// texts: what a host can show (tabs, line breaks, UTF-8), not control bytes
// or bytes that no UTF-8 sequence holds.
#include <gtest/gtest.h>

#include "validation/TextRule.h"

namespace {

using ffglhost::ReadText;
using ffglhost::TextFlaw;

TEST(TextRuleTest, FindsTheFirstByteNoTextHas) {
  struct Case {
    const char* text;
    TextFlaw flaw;
    size_t at;
  };
  const Case cases[] = {
      {"Gain", TextFlaw::None, 0},
      {"line one\nline two\r\n\tindented", TextFlaw::None, 0},
      {"Lumi\xC3\xA8re \xE2\x80\x94 \xF0\x9F\x8C\x88", TextFlaw::None, 0},  // è, an em dash, an emoji
      {"bell\x07", TextFlaw::ControlByte, 4},
      {"esc\x1B[0m", TextFlaw::ControlByte, 3},
      {"del\x7F", TextFlaw::ControlByte, 3},
      {"caf\xE9", TextFlaw::NotUtf8, 3},           // Latin-1
      {"\x90\x1B", TextFlaw::NotUtf8, 0},          // a continuation byte alone
      {"over\xC0\xAFlong", TextFlaw::NotUtf8, 4},  // an overlong '/'
      {"half\xE2\x80", TextFlaw::NotUtf8, 4},      // a sequence cut short
      {"surrogate\xED\xA0\x80", TextFlaw::NotUtf8, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto reading = ReadText(c.text, 64);
    EXPECT_EQ(reading.flaw, c.flaw);
    if (c.flaw != TextFlaw::None) {
      EXPECT_EQ(reading.flawAt, c.at);
    }
    EXPECT_TRUE(reading.terminated);
  }
  EXPECT_EQ(ReadText("bell\x07", 64).FlawText(), "an unprintable character (byte 7) at 4");
}

TEST(TextRuleTest, ReadsNoFurtherThanItsLimit) {
  const char field[4] = {'a', 'b', 'c', 'd'};  // a full name field has no terminator
  const auto reading = ReadText(field, 4);
  EXPECT_EQ(reading.text, "abcd");
  EXPECT_FALSE(reading.terminated);
  EXPECT_EQ(reading.flaw, TextFlaw::None);
}

}  // namespace
