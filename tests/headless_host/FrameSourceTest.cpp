// Inputs: PNG sequences in natural order, videos through ffmpeg, and a clear
// message instead of a broken run when ffmpeg is missing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "media/FrameSource.h"
#include "system/HostError.h"
#include "media/PngFile.h"
#include "system/Process.h"
#include "TempFolder.h"

namespace {

using ffglhost::Image;

// Every byte, alpha included, takes the value, so rgba[0] tells which file a frame came from.
Image Solid(int width, int height, uint8_t value) {
  Image image(width, height);
  std::fill(image.rgba.begin(), image.rgba.end(), value);
  return image;
}

// Sets PATH for one scope (the test process's own environment).
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& path) {
    // If PATH was unset, old_ stays empty and the destructor sets PATH to an empty value.
    if (const char* old = std::getenv("PATH")) old_ = old;
    setenv("PATH", path.c_str(), 1);
  }
  ~ScopedPath() { setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

TEST(FrameSourceTest, PngFolderInNaturalOrder) {
  const kivtest::TempFolder folder;
  // The files are written as 10, 2, 1, and as plain strings "f10" sorts before "f2", so only a
  // natural sort gives 1, 2, 10.
  for (int n : {10, 2, 1}) ffglhost::WritePng(folder.File("f" + std::to_string(n) + ".png"), Solid(4, 2, uint8_t(n)));
  // The name ends in .bak rather than .png, so the expected length stays 3.
  ffglhost::WritePng(folder.File("notes.txt.png.bak"), Solid(4, 2, 99));  // not a .png
  auto source = ffglhost::OpenFrameSource({folder.path().string(), 0, 0, 30});
  EXPECT_EQ(source->length(), 3);
  EXPECT_EQ(source->width(), 4);
  EXPECT_EQ(source->height(), 2);
  // Each frame's first byte equals its file's number, which checks the order.
  for (int n : {1, 2, 10}) {
    const auto frame = source->Next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->rgba[0], n);
  }
  // Once the frames run out, Next returns an empty result.
  EXPECT_FALSE(source->Next());
}

TEST(FrameSourceTest, GlobAndSingleFile) {
  const kivtest::TempFolder folder;
  for (int n : {1, 2}) ffglhost::WritePng(folder.File("a" + std::to_string(n) + ".png"), Solid(4, 2, uint8_t(n)));
  ffglhost::WritePng(folder.File("b.png"), Solid(4, 2, 7));
  // The pattern matches a1.png and a2.png but not b.png.
  EXPECT_EQ(ffglhost::OpenFrameSource({folder.File("a*.png"), 0, 0, 30})->length(), 2);
  auto single = ffglhost::OpenFrameSource({folder.File("b.png"), 0, 0, 30});
  EXPECT_EQ(single->length(), 1);
  EXPECT_EQ(single->Next()->rgba[0], 7);
}

// Each bad input must throw a HostError whose message holds the prefix followed by the path
// itself.
TEST(FrameSourceTest, MistakesAreReportedWithThePath) {
  const kivtest::TempFolder folder;
  ffglhost::WritePng(folder.File("1.png"), Solid(4, 2, 1));
  ffglhost::WritePng(folder.File("2.png"), Solid(6, 2, 1));
  struct Case {
    std::string input;
    const char* message;
  };
  const kivtest::TempFolder empty;
  const Case cases[] = {
      {folder.File("missing.png"), "input not found: "},
      {folder.File("missing.mov"), "input not found: "},
      {folder.File("z*.png"), "no file matches "},
      {empty.path().string(), "no PNG files in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    try {
      ffglhost::OpenFrameSource({c.input, 0, 0, 30});
      // Reached only if no exception was thrown.
      ADD_FAILURE();
    } catch (const ffglhost::HostError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message + c.input), std::string::npos) << error.what();
    }
  }
  // The folder holds a 4x2 and a 6x2 image. Opening and the first frame succeed; the mismatch is
  // reported when the second frame is read.
  auto mixed = ffglhost::OpenFrameSource({folder.path().string(), 0, 0, 30});
  EXPECT_TRUE(mixed->Next());
  try {
    mixed->Next();
    ADD_FAILURE();
  } catch (const ffglhost::HostError& error) {
    EXPECT_NE(std::string(error.what()).find("must have the same size"), std::string::npos) << error.what();
  }
}

TEST(FrameSourceTest, MissingFfmpegIsNamedAndPngStillWorks) {
  const kivtest::TempFolder folder, emptyPath;
  const std::string video = folder.File("clip.mkv");
  // The empty file exists, so the error comes from the missing ffmpeg rather than from "input not
  // found".
  std::fclose(std::fopen(video.c_str(), "wb"));
  ffglhost::WritePng(folder.File("1.png"), Solid(4, 2, 1));
  // PATH is pointed at an empty folder, so no ffmpeg can be found; the next line confirms it.
  const ScopedPath path(emptyPath.path().string());
  EXPECT_EQ(ffglhost::FindExecutable("ffmpeg"), "");
  try {
    ffglhost::OpenFrameSource({video, 32, 18, 30});
    ADD_FAILURE();
  } catch (const ffglhost::HostError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("ffmpeg is not installed"), std::string::npos) << message;
    EXPECT_NE(message.find("apt-get install ffmpeg"), std::string::npos) << message;
  }
  // PNG input does not need ffmpeg, so it still opens.
  EXPECT_EQ(ffglhost::OpenFrameSource({folder.File("1.png"), 0, 0, 30})->length(), 1);
}

TEST(FrameSourceTest, VideoIsDecodedAtTheRequestedSizeAndRate) {
  const std::string ffmpeg = ffglhost::FindExecutable("ffmpeg");
  if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not installed";
  const kivtest::TempFolder folder;
  const std::string video = folder.File("test clip.mkv");  // a blank in the name reaches ffmpeg intact
  // Writes 5 frames at 10 fps, which is 0.5 s of test pattern, as lossless ffv1.
  ASSERT_EQ(ffglhost::RunProcess(ffmpeg, {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                          "testsrc=size=64x48:rate=10", "-frames:v", "5", "-c:v", "ffv1", video}),
            0);
  auto source = ffglhost::OpenFrameSource({video, 32, 18, 20});
  // Fitting 64x48 into 32x18 scales by 18 / 48 = 0.375 to 24x18, leaving bars (32 - 24) / 2 = 4
  // pixels wide, so column 0 is in a bar and column 16 is in the picture.
  EXPECT_EQ(source->width(), 32);
  EXPECT_EQ(source->height(), 18);
  int frames = 0;
  Image first;
  // Reads until Next returns empty and keeps a copy of the first frame for the bar checks.
  while (auto frame = source->Next()) {
    if (frames++ == 0) first = *frame;
  }
  EXPECT_GE(frames, 9);  // 0.5 s at 20 fps
  // 64x48 fitted into 32x18 keeps its aspect: transparent bars left and right.
  EXPECT_EQ(first.pixel(0, 9)[3], 0);
  EXPECT_EQ(first.pixel(16, 9)[3], 255);
}

TEST(FrameSourceTest, AVideoThatCannotBeDecodedIsAnError) {
  if (ffglhost::FindExecutable("ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not installed";
  const kivtest::TempFolder folder;
  const std::string video = folder.File("broken.mp4");
  FILE* file = std::fopen(video.c_str(), "wb");
  std::fputs("not a video", file);
  std::fclose(file);
  // Opening accepts the file; the decoding failure appears only when the first frame is requested.
  auto source = ffglhost::OpenFrameSource({video, 32, 18, 20});
  EXPECT_THROW(source->Next(), ffglhost::HostError);
}

}  // namespace
