// `ffglhost preview` in a real window on a virtual X display (Xvfb): the
// scripted run's screenshot shows the plug-in's picture, as 'render' draws
// it, beside the control panel; plug-in failures stay in the panel; input
// and display problems end with one clear line before any window opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "GLTest.h"
#include "media/Image.h"
#include "media/PngFile.h"
#include "PreviewWindow.h"
#include "system/Process.h"

namespace {

namespace fs = std::filesystem;
using ffglhost::Image;

constexpr int kPanelWidth = 360;  // the panel's width at the window's right edge

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

struct ToolRun {
  int exitCode = -1;
  std::string out, err;
};

// A scratch folder for one test.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "ffglhost-preview-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~Scratch() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

ToolRun RunFfglhost(const Scratch& scratch, const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& environment) {
  ffglhost::ProcessOptions options;
  options.stdoutFile = scratch.File("out.txt");
  options.stderrFile = scratch.File("err.txt");
  options.environment = environment;
  ToolRun run;
  run.exitCode = ffglhost::RunProcess(kivtest::BuildPath("KIV_FFGLHOST"), arguments, options);
  run.out = ReadFile(options.stdoutFile);
  run.err = ReadFile(options.stderrFile);
  return run;
}

// An Xvfb server on a free display number, which it picks and reports itself
// (-displayfd), so that tests running side by side never collide.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    const std::string xvfb = ffglhost::FindExecutable("Xvfb");
    if (xvfb.empty()) {
      ADD_FAILURE() << "Xvfb is not installed; run scripts/install-deps.sh (apt-get install xvfb)";
      return;
    }
    ffglhost::ProcessOptions options;
    options.pipeStdout = true;
    options.stderrFile = "/dev/null";
    server_ = std::make_unique<ffglhost::ChildProcess>(
        xvfb, std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, options);
    std::string number;
    char c = 0;
    while (server_->ReadExactly(&c, 1) && c != '\n') number += c;
    if (number.empty())
      ADD_FAILURE() << "Xvfb did not start";
    else
      name_ = ":" + number;
  }
  const std::string& name() const { return name_; }

 private:
  std::unique_ptr<ffglhost::ChildProcess> server_;  // stopped at the end
  std::string name_;
};

// The fraction of the pixels of `picture` (shown over black) that differ
// visibly from `shot` at (left, top) onwards.
double Difference(const Image& shot, const Image& picture, int left, int top) {
  int differing = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* shown = shot.pixel(std::min(shot.width - 1, left + x), std::min(shot.height - 1, top + y));
      int largest = 0;
      for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(shown[c] - picture.pixel(x, y)[c]));
      if (largest > 12) ++differing;
    }
  return static_cast<double>(differing) / (picture.width * picture.height);
}

// The same for where a window shows the picture: 1:1 in the middle of the
// area left of the panel.
double WindowDifference(const Image& shot, const Image& picture) {
  const auto rect = ffglhost::preview::FitPicture(picture.width, picture.height, shot.width - kPanelWidth, shot.height);
  EXPECT_EQ(rect.width, picture.width) << "not shown 1:1";
  return Difference(shot, picture, rect.x, rect.y);
}

// Fractions of the panel's pixels that are text (near white) and widget
// frames (ImGui's blue).
struct PanelLook {
  double text = 0.0, frames = 0.0;
};
PanelLook LookAtPanel(const Image& shot) {
  PanelLook look;
  int count = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = shot.width - kPanelWidth; x < shot.width; ++x, ++count) {
      const uint8_t* p = shot.pixel(x, y);
      if (p[0] > 200 && p[1] > 200 && p[2] > 200) look.text += 1.0;
      if (p[2] > 60 && p[2] > p[0] + 25 && p[2] > p[1] + 10) look.frames += 1.0;
    }
  look.text /= count;
  look.frames /= count;
  return look;
}

TEST(PreviewWindowTest, ScreenshotShowsThePluginPictureBesideThePanel) {
  const Scratch scratch;
  const VirtualDisplay display;
  ASSERT_FALSE(display.name().empty());
  const std::string plugin = kivtest::BuildPath("KIV_PLUGIN");
  const std::string shot = scratch.File("shot.png");
  const ToolRun preview = RunFfglhost(scratch,
                                  {"preview", plugin, "--size", "160x90", "--frames", "3", "--screenshot", shot,
                                   "--set", "Hue=0.3", "--set", "Keep=0.5"},
                                  {{"DISPLAY", display.name()}});
  ASSERT_EQ(preview.exitCode, 0) << preview.err << preview.out;
  EXPECT_TRUE(Contains(preview.out, "GL state: the host's default state after every call")) << preview.out;
  EXPECT_TRUE(Contains(preview.out, "--size 160x90 --set Hue=0.3 --set Keep=0.5\n")) << preview.out;

  // The same three frames, rendered headless.
  const ToolRun render = RunFfglhost(scratch,
                                 {"render", plugin, "--size", "160x90", "--frames", "3", "--set", "Hue=0.3", "--set",
                                  "Keep=0.5", "--out", scratch.File("render"), "--no-sheet", "--no-preview"},
                                 {});
  ASSERT_EQ(render.exitCode, 0) << render.err;
  const Image expected = ffglhost::ReadPng(scratch.File("render/frame_00002.png"));
  const Image window = ffglhost::ReadPng(shot);
  ASSERT_GE(window.width, 160 + kPanelWidth);
  ASSERT_GE(window.height, 90);
  EXPECT_LT(WindowDifference(window, expected), 0.002);
  // A blank window, or the input without the effect, would be far from it.
  const ToolRun input = RunFfglhost(scratch,
                                {"render", kivtest::BuildPath("KIV_FIXTURE_PLUGINS") + "/fixture_passthrough.so",
                                 "--size", "160x90", "--frames", "3", "--out", scratch.File("input"), "--no-sheet",
                                 "--no-preview"},
                                {});
  ASSERT_EQ(input.exitCode, 0) << input.err;
  EXPECT_GT(WindowDifference(Image(window.width, window.height), expected), 0.05);
  EXPECT_GT(Difference(ffglhost::ReadPng(scratch.File("input/frame_00002.png")), expected, 0, 0), 0.05);

  const PanelLook panel = LookAtPanel(window);
  EXPECT_GT(panel.text, 0.01);    // labels and values
  EXPECT_GT(panel.frames, 0.05);  // sliders and combo boxes
}

TEST(PreviewWindowTest, PluginFailuresAreShownAndTheWindowCarriesOn) {
  const Scratch scratch;
  const VirtualDisplay display;
  ASSERT_FALSE(display.name().empty());
  const std::string fixtures = kivtest::BuildPath("KIV_FIXTURE_PLUGINS");
  struct Case {
    const char* plugin;
    int exitCode;
    const char* reported;
  };
  const Case cases[] = {
      {"fails_instantiate", 1, "Plug-in: the plug-in failed to instantiate at 64x48"},
      {"leaves_blend", 1, "GL state: GL_BLEND is enabled (after process frame (code 17), frame 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    const std::string shot = scratch.File(std::string(c.plugin) + ".png");
    const ToolRun run = RunFfglhost(scratch,
                                {"preview", fixtures + "/fixture_" + c.plugin + ".so", "--size", "64x48", "--frames",
                                 "2", "--screenshot", shot},
                                {{"DISPLAY", display.name()}});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_TRUE(Contains(run.out, c.reported)) << run.out;
    ASSERT_TRUE(fs::exists(shot));
    EXPECT_GT(LookAtPanel(ffglhost::ReadPng(shot)).text, 0.005);
  }
}

TEST(PreviewWindowTest, RunsOnAVideoAndLoopsIt) {
  const std::string ffmpeg = ffglhost::FindExecutable("ffmpeg");
  if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not installed; videos need it";
  const Scratch scratch;
  const VirtualDisplay display;
  ASSERT_FALSE(display.name().empty());
  const std::string video = scratch.File("reds.mp4");  // 5 frames, each redder than the last
  ASSERT_EQ(ffglhost::RunProcess(ffmpeg, {"-loglevel", "error", "-f", "lavfi", "-i",
                                          "nullsrc=s=64x48:r=25,geq=r='N*50':g=0:b=0", "-frames:v", "5", video}),
            0);
  const std::string passthrough = kivtest::BuildPath("KIV_FIXTURE_PLUGINS") + "/fixture_passthrough.so";
  const ToolRun run = RunFfglhost(scratch,
                                  {"preview", passthrough, "--input", video, "--size", "64x48", "--fps", "25",
                                   "--frames", "8", "--screenshot", scratch.File("video.png")},
                                  {{"DISPLAY", display.name()}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "Previewed 8 frames (64x48) of the video")) << run.out;
  EXPECT_TRUE(run.err.empty()) << run.err;  // no complaint from ffmpeg about the pipe closing early

  // Frame 8 is the video's third frame again.
  const ToolRun render = RunFfglhost(scratch,
                                     {"render", passthrough, "--input", video, "--size", "64x48", "--fps", "25",
                                      "--frames", "3", "--out", scratch.File("render"), "--no-sheet", "--no-preview"},
                                     {});
  ASSERT_EQ(render.exitCode, 0) << render.err;
  const Image window = ffglhost::ReadPng(scratch.File("video.png"));
  const Image second = ffglhost::ReadPng(scratch.File("render/frame_00001.png"));
  const Image third = ffglhost::ReadPng(scratch.File("render/frame_00002.png"));
  EXPECT_LT(WindowDifference(window, third), 0.002);
  EXPECT_GT(WindowDifference(window, second), 0.01);
}

// Problems found before the window opens: one line, exit code 1 (a
// screenshot that would replace a file among them).
TEST(PreviewWindowTest, BadInputAndNoDisplayEndWithOneLine) {
  const Scratch scratch;
  std::ofstream(scratch.File("notes.mp4")) << "not a video";
  std::ofstream(scratch.File("taken.png")) << "the user's own";
  const std::string plugin = kivtest::BuildPath("KIV_PLUGIN");
  const bool ffmpeg = !ffglhost::FindExecutable("ffmpeg").empty();
  struct Case {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    const char* message;
  };
  std::vector<Case> cases = {
      {{"--input", scratch.File("missing.mp4")}, {}, "input not found"},
      {{"--input", "/dev/video-none"}, {}, "camera not found: /dev/video-none"},
      {{"--audio", scratch.File("notes.mp4")}, {}, "notes.mp4 is not a WAV file"},
      {{}, {{"DISPLAY", ""}}, "no display to open the preview window on"},
      {{"--screenshot", scratch.File("taken.png")}, {}, "exists already; give another --screenshot, or --overwrite"},
  };
  if (ffmpeg) cases.push_back({{"--input", scratch.File("notes.mp4")}, {}, "ffmpeg could not decode"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> arguments{"preview", plugin, "--size", "64x48", "--frames", "1"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::map<std::string, std::string> environment{{"DISPLAY", ":65000"}};  // no server there
    for (const auto& [name, value] : c.environment) environment[name] = value;
    const ToolRun run = RunFfglhost(scratch, arguments, environment);
    EXPECT_EQ(run.exitCode, 1);
    // Our one line is the last; ffmpeg may have said why before it.
    const size_t last = run.err.rfind('\n', run.err.size() - 2);
    const std::string line = run.err.substr(last == std::string::npos ? 0 : last + 1);
    EXPECT_EQ(line.rfind("ffglhost: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find("ffglhost: "), run.err.rfind("ffglhost: ")) << run.err;
    EXPECT_TRUE(Contains(line, c.message)) << run.err;
  }
  EXPECT_EQ(ReadFile(scratch.File("taken.png")), "the user's own");
  // A screenshot in another format is a command-line mistake, found first.
  const ToolRun jpeg = RunFfglhost(scratch, {"preview", plugin, "--frames", "1", "--screenshot", scratch.File("x.jpg")},
                                   {{"DISPLAY", ":65000"}});
  EXPECT_EQ(jpeg.exitCode, 2) << jpeg.err;
  EXPECT_TRUE(Contains(jpeg.err, "only .png files can be written")) << jpeg.err;
}

}  // namespace
