// The opaque background a picture is shown over where a format has no alpha
// (video) or a palette without partial transparency (GIF).
#pragma once
#include <cstdint>
#include <string>

#include "media/Image.h"

namespace ffglhost {

struct Colour {
  uint8_t r = 0, g = 0, b = 0;
};

// "black", "white", "grey", "#RRGGBB" or "R,G,B" (0..255 each); false otherwise.
bool ParseColour(const std::string& text, Colour& colour);

// A premultiplied picture composited "over" an opaque colour: every pixel
// opaque, colour in fully transparent pixels (light an effect adds) kept as
// the plug-in drew it on top of the background.
Image OverBackground(const Image& picture, Colour background);

}  // namespace ffglhost
