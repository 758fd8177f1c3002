// A picture on the CPU: RGBA, 8 bits per channel, premultiplied alpha, the top
// row first (as in image files). Everything the host reads, makes or writes
// passes through this one form; GL textures hold it bottom row first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ffglhost {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes

  Image() = default;
  Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
  bool empty() const { return width <= 0 || height <= 0; }
  uint8_t* pixel(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* pixel(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Straight RGBA bytes (as PNG stores them) to premultiplied, rounded.
void Premultiply(std::vector<uint8_t>& rgba);
// Premultiplied to straight, rounded; colour above alpha saturates at 255.
// Premultiplied -> straight -> premultiplied returns the same bytes.
void Unpremultiply(std::vector<uint8_t>& rgba);

// The same picture with its rows in the opposite order.
Image FlipRows(const Image& image);

// A box-filtered reduction to width x height (premultiplied, so edges stay clean).
Image Downscale(const Image& image, int width, int height);

}  // namespace ffglhost
