#include "validation/TextRule.h"

namespace ffglhost {

namespace {

// Bytes of text below the space: tab, line feed, carriage return.
bool IsTextControl(unsigned char c) { return c == '\t' || c == '\n' || c == '\r'; }

// The length of the UTF-8 sequence at `text[at]` (a byte >= 0x80), or 0 when
// none starts there (overlong forms and surrogates are no UTF-8 either).
size_t Utf8Length(const std::string& text, size_t at) {
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if ((byte(at + k) & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

std::string TextReading::FlawText() const {
  const std::string where = " (byte " + std::to_string(flawByte) + ") at " + std::to_string(flawAt);
  switch (flaw) {
    case TextFlaw::ControlByte: return "an unprintable character" + where;
    case TextFlaw::NotUtf8: return "a byte that is no UTF-8" + where;
    default: return "";
  }
}

TextReading ReadText(const char* text, size_t limit) {
  TextReading reading;
  size_t length = 0;
  while (length < limit && text[length] != '\0') ++length;
  reading.terminated = length < limit;
  reading.text.assign(text, length);
  for (size_t i = 0; i < length;) {
    const unsigned char c = static_cast<unsigned char>(reading.text[i]);
    if (c < 0x80) {
      if ((c < 0x20 && !IsTextControl(c)) || c == 0x7F) {
        reading.flaw = TextFlaw::ControlByte;
      } else {
        ++i;
        continue;
      }
    } else if (const size_t sequence = Utf8Length(reading.text, i)) {
      i += sequence;
      continue;
    } else {
      reading.flaw = TextFlaw::NotUtf8;
    }
    reading.flawAt = i;
    reading.flawByte = c;
    break;
  }
  return reading;
}

}  // namespace ffglhost
