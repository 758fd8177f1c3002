/*
 * Converts RGBA bytes between straight and premultiplied alpha, reverses row order, and reduces
 * pictures with a box filter, all on tightly packed 4-byte pixels.
 */
#include "media/Image.h"

#include <algorithm>
#include <cstring>

namespace ffglhost {

void Premultiply(std::vector<uint8_t>& rgba) {
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned alpha = rgba[i + 3];
    // Adding 127 before dividing by 255 rounds to nearest: colour 200 at alpha 128 gives 100.
    for (size_t c = 0; c < 3; ++c) rgba[i + c] = static_cast<uint8_t>((rgba[i + c] * alpha + 127) / 255);
  }
}

void Unpremultiply(std::vector<uint8_t>& rgba) {
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned alpha = rgba[i + 3];
    for (size_t c = 0; c < 3; ++c) {
      // A fully transparent pixel keeps no colour, and this avoids dividing by zero.
      if (alpha == 0) {
        rgba[i + c] = 0;
        continue;
      }
      // Adding half of alpha rounds to nearest: colour 100 at alpha 128 gives 199; colour 200 at
      // alpha 100 gives 510, capped at 255 below.
      const unsigned straight = (rgba[i + c] * 255u + alpha / 2) / alpha;
      rgba[i + c] = static_cast<uint8_t>(std::min(straight, 255u));
    }
  }
}

Image FlipRows(const Image& image) {
  Image flipped(image.width, image.height);
  const size_t row = static_cast<size_t>(image.width) * 4;
  for (int y = 0; y < image.height; ++y)
    std::memcpy(flipped.pixel(0, image.height - 1 - y), image.pixel(0, y), row);
  return flipped;
}

Image Downscale(const Image& image, int width, int height) {
  Image out(width, height);
  if (image.empty() || width <= 0 || height <= 0) return out;
  for (int y = 0; y < height; ++y) {
    // Shrinking 10 rows to 3 averages source rows 0..3, 3..6 and 6..10; the max keeps at least one
    // source row when enlarging.
    const int y0 = static_cast<int>(static_cast<long long>(y) * image.height / height);
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * image.height / height));
    for (int x = 0; x < width; ++x) {
      const int x0 = static_cast<int>(static_cast<long long>(x) * image.width / width);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * image.width / width));
      unsigned sum[4] = {};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 4; ++c) sum[c] += image.pixel(sx, sy)[c];
      const unsigned count = static_cast<unsigned>((y1 - y0) * (x1 - x0));
      for (int c = 0; c < 4; ++c) out.pixel(x, y)[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
    }
  }
  return out;
}

}  // namespace ffglhost
