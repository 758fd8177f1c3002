/*
 * Reads and writes PNG files through libpng's simplified png_image interface, always as 8-bit
 * RGBA. ReadPng premultiplies the pixels it reads, and WritePng unpremultiplies a copy before
 * writing, so the Image these functions take and give holds premultiplied colour.
 */
#include "PngFile.h"

#include <png.h>

#include <cstring>

#include "HostError.h"

namespace ffglhost {

namespace {

// Frees libpng's state however the read or write ends.
struct PngImage {
  png_image image;
  PngImage() {
    // The simplified API wants the struct zeroed and its version set before any begin or write
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
  }
  ~PngImage() { png_image_free(&image); }
};

}  // namespace

Image ReadPng(const std::string& path) {
  PngImage png;
  if (!png_image_begin_read_from_file(&png.image, path.c_str()))
    throw HostError("cannot read PNG " + path + ": " + png.image.message);
  // Setting the format after the header is read makes finish_read convert any PNG layout to RGBA.
  png.image.format = PNG_FORMAT_RGBA;
  // Checked before the buffer is allocated: 16384 x 16384 at 4 bytes a pixel is already 1 GiB.
  if (png.image.width == 0 || png.image.height == 0 || png.image.width > 16384 || png.image.height > 16384)
    throw HostError("cannot read PNG " + path + ": unsupported size " + std::to_string(png.image.width) + "x" +
                    std::to_string(png.image.height));
  Image image(static_cast<int>(png.image.width), static_cast<int>(png.image.height));
  if (!png_image_finish_read(&png.image, nullptr, image.rgba.data(), 0, nullptr))
    throw HostError("cannot read PNG " + path + ": " + png.image.message);
  Premultiply(image.rgba);
  return image;
}

void WritePng(const std::string& path, const Image& image) {
  if (image.empty()) throw HostError("cannot write PNG " + path + ": the picture is empty");
  Image straight = image;
  Unpremultiply(straight.rgba);
  PngImage png;
  png.image.width = static_cast<png_uint_32>(image.width);
  png.image.height = static_cast<png_uint_32>(image.height);
  png.image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&png.image, path.c_str(), 0, straight.rgba.data(), 0, nullptr))
    throw HostError("cannot write PNG " + path + ": " + png.image.message);
}

}  // namespace ffglhost
