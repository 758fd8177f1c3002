/*
 * Makes one overview image of a render. PickEvenly chooses frame indices spread over the whole
 * run, and BuildContactSheet downscales each chosen frame to one thumbnail size taken from the
 * first frame. The thumbnails are laid out in reading order on a dark grid, composited over a
 * checkerboard so transparency stays visible. WriteContactSheet ties these steps to PNG files on
 * disk.
 */
#include "media/ContactSheet.h"

#include <algorithm>

#include "media/PngFile.h"

namespace ffglhost {

namespace {

constexpr int kGap = 4;
constexpr int kChecker = 8;
constexpr uint8_t kBackground = 24;
constexpr uint8_t kCheckerLight = 112, kCheckerDark = 72;
constexpr size_t kSheetFrames = 12;

}  // namespace

std::vector<size_t> PickEvenly(size_t count, size_t wanted) {
  std::vector<size_t> picks;
  if (count == 0 || wanted == 0) return picks;
  wanted = std::min(wanted, count);
  // Integer division rounds down. With count 100 and wanted 12 this gives 0, 9, 18, …, 99. The
  // wanted == 1 case returns 0 and avoids dividing by zero.
  for (size_t i = 0; i < wanted; ++i) picks.push_back(wanted == 1 ? 0 : i * (count - 1) / (wanted - 1));
  return picks;
}

Image BuildContactSheet(const std::vector<Image>& frames, int columns, int thumbWidth) {
  if (frames.empty() || frames.front().empty()) return Image();
  const Image& first = frames.front();
  const int thumbW = std::min(thumbWidth, first.width);
  // The height keeps the first frame's aspect ratio and is worked out in long long so the product
  // cannot overflow; it is never less than 1. A 640×360 first frame at width 240 gives 135.
  const int thumbH = std::max(1, static_cast<int>(static_cast<long long>(first.height) * thumbW / first.width));
  const int count = static_cast<int>(frames.size());
  // The column count is clamped to the frame count and to at least 1, so two frames give a sheet
  // two thumbnails wide.
  const int cols = std::max(1, std::min(columns, count));
  const int rows = (count + cols - 1) / cols;
  // Gaps surround every thumbnail: 4 columns of 240 give 4 + 4 × 244 = 980 pixels.
  Image sheet(kGap + cols * (thumbW + kGap), kGap + rows * (thumbH + kGap));
  for (size_t i = 0; i < sheet.rgba.size(); i += 4) {
    sheet.rgba[i] = sheet.rgba[i + 1] = sheet.rgba[i + 2] = kBackground;
    sheet.rgba[i + 3] = 255;
  }
  for (int n = 0; n < count; ++n) {
    const Image thumb = Downscale(frames[n], thumbW, thumbH);
    const int left = kGap + (n % cols) * (thumbW + kGap);
    const int top = kGap + (n / cols) * (thumbH + kGap);
    for (int y = 0; y < thumbH; ++y)
      for (int x = 0; x < thumbW; ++x) {
        const uint8_t* src = thumb.pixel(x, y);
        // The checker squares are 8 pixels and alternate by the parity of the sum of the square
        // indices.
        const unsigned checker = ((x / kChecker) + (y / kChecker)) % 2 ? kCheckerLight : kCheckerDark;
        uint8_t* dst = sheet.pixel(left + x, top + y);
        // Premultiplied "over" an opaque checkerboard.
        for (int c = 0; c < 3; ++c)
          dst[c] = static_cast<uint8_t>(std::min(255u, src[c] + (checker * (255u - src[3]) + 127) / 255));
        dst[3] = 255;
      }
  }
  return sheet;
}

void WriteContactSheet(const std::vector<std::string>& framePaths, const std::string& path) {
  std::vector<Image> frames;
  // At most kSheetFrames files are read; each one is decoded only if it was picked.
  for (size_t index : PickEvenly(framePaths.size(), kSheetFrames)) frames.push_back(ReadPng(framePaths[index]));
  WritePng(path, BuildContactSheet(frames));
}

}  // namespace ffglhost
