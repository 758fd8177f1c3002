/*
 * Reads and writes PNG files through libpng's simplified png_image interface, converting between
 * the straight alpha stored in files and the premultiplied Image form. PngImage and File hold
 * libpng's state and the C stream, so every throw releases both.
 */
#include "media/PngFile.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "system/HostError.h"
#include "system/HostPlatform.h"

namespace ffglhost {

namespace {

// Frees libpng's state however the read or write ends.
struct PngImage {
  png_image image;
  PngImage() {
    // The simplified interface needs a zeroed png_image with its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
  }
  ~PngImage() { png_image_free(&image); }
};

// A file opened by its UTF-8 path, closed however the read or write ends.
using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
File Open(const std::string& path, const char* mode) { return File(os::OpenFile(path, mode), &std::fclose); }

}  // namespace

Image ReadPng(const std::string& path) {
  PngImage png;
  const File file = Open(path, "rb");
  if (!file) throw HostError("cannot read PNG " + path + ": cannot open the file");
  if (!png_image_begin_read_from_stdio(&png.image, file.get()))
    throw HostError("cannot read PNG " + path + ": " + png.image.message);
  // Setting the format after the header is read asks libpng to convert any stored layout to 8-bit
  // RGBA.
  png.image.format = PNG_FORMAT_RGBA;
  // The bound keeps both sides within int and the buffer at most 16384 x 16384 x 4 bytes.
  if (png.image.width == 0 || png.image.height == 0 || png.image.width > 16384 || png.image.height > 16384)
    throw HostError("cannot read PNG " + path + ": unsupported size " + std::to_string(png.image.width) + "x" +
                    std::to_string(png.image.height));
  Image image(static_cast<int>(png.image.width), static_cast<int>(png.image.height));
  // A row stride of 0 tells libpng the rows are packed tightly, as Image stores them.
  if (!png_image_finish_read(&png.image, nullptr, image.rgba.data(), 0, nullptr))
    throw HostError("cannot read PNG " + path + ": " + png.image.message);
  Premultiply(image.rgba);
  return image;
}

void WritePng(const std::string& path, const Image& image) {
  if (image.empty()) throw HostError("cannot write PNG " + path + ": the picture is empty");
  // Only a copy is converted, so the caller's image stays premultiplied.
  Image straight = image;
  Unpremultiply(straight.rgba);
  PngImage png;
  png.image.width = static_cast<png_uint_32>(image.width);
  png.image.height = static_cast<png_uint_32>(image.height);
  png.image.format = PNG_FORMAT_RGBA;
  const File file = Open(path, "wb");
  if (!file) throw HostError("cannot write PNG " + path + ": cannot create the file");
  if (!png_image_write_to_stdio(&png.image, file.get(), 0, straight.rgba.data(), 0, nullptr))
    throw HostError("cannot write PNG " + path + ": " + png.image.message);
  // The File deleter discards the result of fclose, so this flush is what reports a failed write.
  if (std::fflush(file.get()) != 0) throw HostError("cannot write PNG " + path + ": the disk refused the data");
}

}  // namespace ffglhost
