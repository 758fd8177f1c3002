// The host's pictures: premultiplied in memory, straight alpha in PNG files,
// and the contact sheet made from them.
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>

#include "media/ContactSheet.h"
#include "system/HostError.h"
#include "media/Image.h"
#include "media/PngFile.h"
#include "TempFolder.h"

namespace {

using ffglhost::Image;

TEST(ImageTest, PremultipliedToStraightAndBackIsLossless) {
  // Every valid premultiplied pair (colour <= alpha) survives the round trip.
  std::vector<uint8_t> all;
  for (int alpha = 0; alpha < 256; ++alpha)
    for (int colour = 0; colour <= alpha; ++colour)
      all.insert(all.end(), {uint8_t(colour), uint8_t(alpha - colour), uint8_t(colour / 2), uint8_t(alpha)});
  std::vector<uint8_t> roundTrip = all;
  ffglhost::Unpremultiply(roundTrip);
  ffglhost::Premultiply(roundTrip);
  EXPECT_EQ(roundTrip, all);
}

TEST(ImageTest, ConversionsAtTheEdges) {
  struct Case {
    std::vector<uint8_t> premultiplied, straight;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0}},              // transparent stays black
      {{255, 128, 0, 255}, {255, 128, 0, 255}},  // opaque unchanged
      {{64, 32, 0, 128}, {128, 64, 0, 128}},     // half alpha doubles the colour
      {{200, 0, 0, 100}, {255, 0, 0, 100}},      // colour above alpha saturates
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> straight = c.premultiplied;
    ffglhost::Unpremultiply(straight);
    EXPECT_EQ(straight, c.straight);
  }
}

TEST(PngFileTest, StoresStraightAlphaAndReadsBackPremultiplied) {
  const kivtest::TempFolder folder;
  Image image(3, 2);
  const uint8_t pixels[6][4] = {{0, 0, 0, 0}, {255, 255, 255, 255}, {60, 30, 0, 120},
                                {1, 2, 3, 4}, {10, 20, 30, 255}, {0, 0, 128, 128}};
  for (int i = 0; i < 6; ++i) std::copy(pixels[i], pixels[i] + 4, &image.rgba[i * 4]);
  const std::string path = folder.File("picture.png");
  ffglhost::WritePng(path, image);

  const Image back = ffglhost::ReadPng(path);
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.rgba, image.rgba);

  // What any viewer sees in the file: straight alpha, top row first.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&png, path.c_str()));
  png.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> stored(PNG_IMAGE_SIZE(png));
  ASSERT_TRUE(png_image_finish_read(&png, nullptr, stored.data(), 0, nullptr));
  EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 8, stored.begin() + 12), (std::vector<uint8_t>{128, 64, 0, 120}));
  EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 20, stored.begin() + 24), (std::vector<uint8_t>{0, 0, 255, 128}));
  EXPECT_EQ(stored[7], 255);  // the opaque white pixel is second in the top row
}

TEST(PngFileTest, ErrorsNameTheFile) {
  const kivtest::TempFolder folder;
  const std::string missing = folder.File("missing.png");
  try {
    ffglhost::ReadPng(missing);
    ADD_FAILURE();
  } catch (const ffglhost::HostError& error) {
    EXPECT_NE(std::string(error.what()).find(missing), std::string::npos);
  }
  const std::string notPng = folder.File("text.png");
  FILE* file = std::fopen(notPng.c_str(), "wb");
  std::fputs("not a picture", file);
  std::fclose(file);
  EXPECT_THROW(ffglhost::ReadPng(notPng), ffglhost::HostError);
  EXPECT_THROW(ffglhost::WritePng(folder.File("no/such/folder.png"), Image(2, 2)), ffglhost::HostError);
  EXPECT_THROW(ffglhost::WritePng(folder.File("empty.png"), Image()), ffglhost::HostError);
}

TEST(ContactSheetTest, PicksFramesEvenlyFirstAndLastIncluded) {
  EXPECT_EQ(ffglhost::PickEvenly(120, 12).front(), 0u);
  EXPECT_EQ(ffglhost::PickEvenly(120, 12).back(), 119u);
  EXPECT_EQ(ffglhost::PickEvenly(120, 12).size(), 12u);
  EXPECT_EQ(ffglhost::PickEvenly(3, 12), (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(ffglhost::PickEvenly(1, 12), (std::vector<size_t>{0}));
  EXPECT_TRUE(ffglhost::PickEvenly(0, 12).empty());
}

TEST(ContactSheetTest, GridOfThumbnailsOverACheckerboard) {
  std::vector<Image> frames;
  for (int n = 0; n < 5; ++n) {
    Image frame(40, 20);  // left half opaque white, right half transparent
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) std::fill(frame.pixel(x, y), frame.pixel(x, y) + 4, 255);
    frames.push_back(frame);
  }
  const Image sheet = ffglhost::BuildContactSheet(frames, 4, 20);
  // 4 columns and 2 rows of 20x10 thumbnails with 4-pixel gaps.
  EXPECT_EQ(sheet.width, 4 + 4 * 24);
  EXPECT_EQ(sheet.height, 4 + 2 * 14);
  for (size_t i = 3; i < sheet.rgba.size(); i += 4) ASSERT_EQ(sheet.rgba[i], 255);  // opaque
  EXPECT_EQ(sheet.pixel(4 + 2, 4 + 2)[0], 255);                       // the white half of thumbnail 0
  const uint8_t checker = sheet.pixel(4 + 15, 4 + 2)[0];              // its transparent half
  EXPECT_GT(checker, 24);
  EXPECT_LT(checker, 255);
}

}  // namespace
