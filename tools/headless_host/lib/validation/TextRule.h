// What a host can show as text: the names, descriptions, option names and
// display texts a plug-in hands over. Tabs, line breaks and UTF-8 are text
// (descriptions and about texts are multi-line in real plug-ins); control
// bytes that no text has are not, and neither is a byte that no UTF-8
// sequence holds (a host shows other characters than the author meant).
#pragma once
#include <cstddef>
#include <string>

namespace ffglhost {

enum class TextFlaw { None, ControlByte, NotUtf8 };

struct TextReading {
  std::string text;         // up to the terminator or the limit
  bool terminated = false;  // a NUL ended it within the limit
  TextFlaw flaw = TextFlaw::None;
  size_t flawAt = 0;  // the offset of the first flawed byte
  unsigned char flawByte = 0;
  // "an unprintable character (byte 7) at 3", "a byte that is no UTF-8 (byte 233) at 5", or "".
  std::string FlawText() const;
};

// Reads a NUL-terminated text of at most `limit` bytes (`text` not null) and
// finds its first flaw.
TextReading ReadText(const char* text, size_t limit);

}  // namespace ffglhost
