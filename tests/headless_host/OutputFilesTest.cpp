// What ffglhost may write: only files of this run, never over a user's file
// without --overwrite, never deleting one, never into the folder it reads;
// every output checked before the first frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Fixtures.h"
#include "media/PngFile.h"
#include "system/Process.h"
#include "TempFolder.h"
#include "ToolRun.h"

namespace {

namespace fs = std::filesystem;
using kivtest::FixturePlugin;
using kivtest::RunTool;

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every file of a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadBytes(entry.path().string());
  return files;
}

// A refusal: exit 1 before any frame, one line naming what to do.
void ExpectRefused(const kivtest::ToolResult& result, const std::string& piece) {
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_FALSE(Contains(result.err, "frame 1")) << "refused only after rendering:\n" << result.err;
  EXPECT_FALSE(Contains(result.err, "picture 1")) << "refused only after rendering:\n" << result.err;
  EXPECT_TRUE(Contains(result.err, "ffglhost: ")) << result.err;
  EXPECT_TRUE(Contains(result.err, piece)) << result.err;
}

std::vector<std::string> Render(const std::string& out, std::vector<std::string> extra = {}) {
  std::vector<std::string> arguments{"render", FixturePlugin("passthrough"), "--size", "16x8", "--frames", "2", "--out",
                                     out};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return arguments;
}

}  // namespace

// A folder holding frames, a contact sheet or a video of someone else's is
// left exactly as it was; the refusal names --overwrite.
TEST(OutputFilesTest, RenderRefusesAFolderWithFilesOfItsNaming) {
  for (const char* name : {"frame_00042.png", "frame_00000.png", "contact_sheet.png", "preview.mp4"}) {
    SCOPED_TRACE(name);
    const kivtest::TempFolder folder;
    WriteText(folder.File(name), "the user's own");
    WriteText(folder.File("notes.txt"), "keep");
    const auto before = Snapshot(folder.path());
    const auto result = RunTool(Render(folder.path().string()));
    ExpectRefused(result, "--overwrite");
    EXPECT_TRUE(Contains(result.err, name)) << result.err;
    EXPECT_EQ(Snapshot(folder.path()), before);
  }
}

// --overwrite replaces the files this render writes and deletes nothing:
// a longer render's last frame stays, and a note says so.
TEST(OutputFilesTest, OverwriteReplacesOnlyWhatThisRunWrites) {
  const kivtest::TempFolder folder;
  WriteText(folder.File("frame_00000.png"), "old");
  WriteText(folder.File("frame_00042.png"), "old");
  WriteText(folder.File("notes.txt"), "keep");
  const auto result = RunTool(Render(folder.path().string(), {"--overwrite", "--no-preview", "--no-video"}));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ffglhost::ReadPng(folder.File("frame_00000.png")).width, 16);
  EXPECT_TRUE(fs::exists(folder.File("frame_00001.png")));
  EXPECT_EQ(ReadBytes(folder.File("frame_00042.png")), "old");
  EXPECT_EQ(ReadBytes(folder.File("notes.txt")), "keep");
  EXPECT_TRUE(Contains(result.err, "note: 1 frame file of an earlier render stay")) << result.err;
}

// Rendering a folder of frames into itself once deleted the input.
TEST(OutputFilesTest, RenderRefusesToWriteIntoTheFolderItReads) {
  const kivtest::TempFolder folder;
  const fs::path input = folder.path() / "shots";
  fs::create_directories(input);
  ffglhost::WritePng((input / "a.png").string(), ffglhost::Image(4, 4));
  ffglhost::WritePng((input / "b.png").string(), ffglhost::Image(4, 4));
  const auto before = Snapshot(folder.path());
  const struct {
    std::string input, out;
  } cases[] = {
      {input.string(), input.string()},
      {input.string(), (input / ".." / "shots/").string()},
      {input.string(), (input / "rendered").string()},
      {(input / "*.png").string(), (input / "rendered").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + " -> " + c.out);
    ExpectRefused(RunTool({"render", FixturePlugin("passthrough"), "--input", c.input, "--out", c.out, "--overwrite"}),
                  "inside the input folder");
    EXPECT_EQ(Snapshot(folder.path()), before);
  }
  // Beside the input folder is fine.
  const auto beside = RunTool({"render", FixturePlugin("passthrough"), "--input", input.string(), "--out",
                               folder.File("rendered"), "--no-preview", "--no-video"});
  EXPECT_EQ(beside.exitCode, 0) << beside.err;
}

// The sheet and the screenshot are checked before the first picture: their
// format, a file that exists, a folder that takes no files.
TEST(OutputFilesTest, SheetOutputIsCheckedBeforeRendering) {
  const kivtest::TempFolder folder;
  WriteText(folder.File("taken.png"), "the user's own");
  const std::vector<std::string> sheet{
      "sheet", FixturePlugin("passthrough"), "--vary", "Scope=Full Frame,Person", "--size", "16x8", "--at", "0"};
  auto with = [&sheet](std::vector<std::string> extra) {
    std::vector<std::string> arguments = sheet;
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  };
  const auto jpeg = RunTool(with({"--out", folder.File("sheet.jpg")}));
  EXPECT_EQ(jpeg.exitCode, 2);
  EXPECT_TRUE(Contains(jpeg.err, "--out " + folder.File("sheet.jpg") + ": only .png files")) << jpeg.err;
  EXPECT_FALSE(fs::exists(folder.File("sheet.jpg")));

  ExpectRefused(RunTool(with({"-o", folder.File("taken.png")})), "exists already; give another --out, or --overwrite");
  EXPECT_EQ(ReadBytes(folder.File("taken.png")), "the user's own");
  WriteText(folder.File("file"), "");
  ExpectRefused(RunTool(with({"--out", folder.File("file/sheet.png")})), "cannot");

  const auto replaced = RunTool(with({"--out", folder.File("taken.png"), "--overwrite"}));
  ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_GT(ffglhost::ReadPng(folder.File("taken.png")).width, 32);
}

namespace {

// The alpha of the faint_glow fixture's light (1/255).
constexpr uint8_t kGlowAlpha = 1;

// The first frame of a video as RGB bytes, decoded by ffmpeg.
std::vector<uint8_t> DecodeFirstFrame(const std::string& ffmpeg, const std::string& video, const std::string& raw) {
  EXPECT_EQ(ffglhost::RunProcess(ffmpeg, {"-loglevel", "error", "-nostdin", "-y", "-i", video, "-frames:v", "1", "-f",
                                          "rawvideo", "-pix_fmt", "rgb24", raw}),
            0);
  const std::string bytes = ReadBytes(raw);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Whether every pixel within `radius` of (x, y) is transparent but for the
// fixture's faint glow.
bool ClearAround(const ffglhost::Image& frame, int x, int y, int radius) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int px = std::clamp(x + dx, 0, frame.width - 1), py = std::clamp(y + dy, 0, frame.height - 1);
      if (frame.pixel(px, py)[3] > kGlowAlpha) return false;
    }
  return true;
}

}  // namespace

// A faint light in nearly transparent pixels (trails, glows) once showed as
// white ghosts in the video (straight colour 255 at alpha 1, alpha dropped):
// the frames are composited over the background before encoding, while the
// PNG frames keep their alpha.
TEST(OutputFilesTest, VideoShowsTheBackgroundWhereTheFramesAreTransparent) {
  const std::string ffmpeg = ffglhost::FindExecutable("ffmpeg");
  if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh installs it)";
  const int width = 64, height = 36;
  const struct {
    const char* background;  // nullptr: the default
    int colour[3];           // what a clear pixel must show, within kTolerance
  } cases[] = {{nullptr, {0, 0, 0}}, {"white", {255, 255, 255}}, {"#204080", {32, 64, 128}}};
  constexpr int kTolerance = 24;  // the glow's 3, H.264 near edges, the GIF palette; a ghost is 255
  for (const auto& c : cases) {
    SCOPED_TRACE(c.background ? c.background : "default");
    const kivtest::TempFolder folder;
    std::vector<std::string> arguments{"render", FixturePlugin("faint_glow"), "--size",    "64x36", "--frames", "2",
                                       "--out",  folder.path().string(),      "--no-sheet"};
    if (c.background) arguments.insert(arguments.end(), {"--background", c.background});
    const auto result = RunTool(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const ffglhost::Image frame = ffglhost::ReadPng(folder.File("frame_00000.png"));
    const std::vector<uint8_t> video = DecodeFirstFrame(ffmpeg, folder.File("preview.mp4"), folder.File("first.rgb"));
    ASSERT_EQ(video.size(), static_cast<size_t>(width * height * 3));
    const std::vector<uint8_t> gif = DecodeFirstFrame(ffmpeg, folder.File("preview.gif"), folder.File("gif.rgb"));
    ASSERT_EQ(gif.size(), static_cast<size_t>(width * height * 3));
    int clear = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        if (!ClearAround(frame, x, y, 3)) continue;
        ++clear;
        EXPECT_EQ(frame.pixel(x, y)[3], kGlowAlpha);  // the frame file keeps its transparency
        for (int ch = 0; ch < 3; ++ch) {
          const size_t at = (static_cast<size_t>(y) * width + x) * 3 + ch;
          ASSERT_NEAR(video[at], c.colour[ch], kTolerance) << "video at " << x << "," << y;
          ASSERT_NEAR(gif[at], c.colour[ch], kTolerance) << "GIF at " << x << "," << y;
        }
      }
    EXPECT_GT(clear, width * height / 3);
  }
}

// A colour that is no colour is a command-line mistake.
TEST(OutputFilesTest, BackgroundMustBeAColour) {
  const auto result = RunTool(Render("unused", {"--background", "sky"}));
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(Contains(result.err, "--background \"sky\" is not a colour")) << result.err;
}
