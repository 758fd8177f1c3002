/*
 * Reads a background colour from a name, a #RRGGBB code or three decimal channels, and flattens a
 * premultiplied RGBA picture onto that colour so every pixel ends opaque.
 */
#include "media/Background.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "system/TextParsing.h"

namespace ffglhost {

namespace {

struct NamedColour {
  const char* name;
  Colour colour;
};
constexpr NamedColour kNamedColours[] = {
    {"black", {0, 0, 0}}, {"white", {255, 255, 255}}, {"grey", {128, 128, 128}}, {"gray", {128, 128, 128}}};

bool ParseChannel(const std::string& text, uint8_t& channel) {
  long value = 0;
  // ParseInteger admits only 0..255, so the cast to uint8_t cannot wrap.
  if (!ParseInteger(text, 0, 255, value)) return false;
  channel = static_cast<uint8_t>(value);
  return true;
}

}  // namespace

bool ParseColour(const std::string& raw, Colour& colour) {
  std::string text = Trim(raw);
  // The text is trimmed and lower-cased before matching, so " #FF8000 " and "White" both parse.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const NamedColour& named : kNamedColours)
    if (text == named.name) {
      colour = named.colour;
      return true;
    }
  if (text.size() == 7 && text[0] == '#' && text.find_first_not_of("0123456789abcdef", 1) == std::string::npos) {
    const unsigned long value = std::stoul(text.substr(1), nullptr, 16);
    // The upper byte of the 24-bit value is red, so "#ff8000" gives 255, 128, 0.
    colour = {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return true;
  }
  // When there is no first comma, the second search starts at npos and finds nothing, so text
  // without two commas returns false.
  const size_t first = text.find(','), second = text.find(',', first == std::string::npos ? first : first + 1);
  if (first == std::string::npos || second == std::string::npos) return false;
  // The channels go into a temporary, so `colour` is left unchanged on failure.
  Colour parsed;
  if (!ParseChannel(text.substr(0, first), parsed.r) ||
      !ParseChannel(text.substr(first + 1, second - first - 1), parsed.g) ||
      !ParseChannel(text.substr(second + 1), parsed.b))
    return false;
  colour = parsed;
  return true;
}

Image OverBackground(const Image& picture, Colour background) {
  Image flat = picture;
  const unsigned under[3] = {background.r, background.g, background.b};
  for (size_t i = 0; i < flat.rgba.size(); i += 4) {
    // Premultiplied over: out = src + (under × (255 − alpha) + 127) / 255. With alpha 0, src 0 and
    // grey 128 this gives 128; with alpha 255 the source stays as it is. min() clamps colour that
    // exceeds its own alpha.
    const unsigned cover = 255u - picture.rgba[i + 3];
    for (int c = 0; c < 3; ++c)
      flat.rgba[i + c] = static_cast<uint8_t>(std::min(255u, picture.rgba[i + c] + (under[c] * cover + 127) / 255));
    flat.rgba[i + 3] = 255;
  }
  return flat;
}

}  // namespace ffglhost
