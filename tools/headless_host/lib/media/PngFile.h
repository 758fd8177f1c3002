// PNG files through libpng. A PNG stores straight (not premultiplied) alpha;
// these functions convert on the way in and out.
#pragma once
#include <string>

#include "media/Image.h"

namespace ffglhost {

// Reads any PNG (grey, palette, 16-bit, with or without alpha) as premultiplied
// RGBA8. Throws HostError naming the file when it cannot be read.
Image ReadPng(const std::string& path);

// Writes a premultiplied image as an RGBA PNG with straight alpha. Throws
// HostError naming the file when it cannot be written.
void WritePng(const std::string& path, const Image& image);

}  // namespace ffglhost
