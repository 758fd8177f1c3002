// The ffglhost tool as a user runs it: exit codes, one clear error line, and
// the files a render leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "Fixtures.h"
#include "media/PngFile.h"
#include "system/Process.h"
#include "TempFolder.h"
#include "ToolRun.h"

namespace {

namespace fs = std::filesystem;
using kivtest::FixturePlugin;
using kivtest::RunTool;

// Plain substring search. An empty piece always matches, because find of an empty string returns
// 0.
bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// The error is exactly one line on standard error, the last one (progress
// lines may come before it).
void ExpectOneErrorLine(const kivtest::ToolResult& result, const std::string& piece) {
  // Collects the lines that carry the tool's prefix. Progress, warning and note lines have no such
  // prefix, so they do not count as errors.
  std::vector<std::string> errors;
  // rfind with start position 0 can only match at the very beginning, so this is a starts-with
  // test on each line.
  for (const std::string& line : kivtest::Lines(result.err))
    if (line.rfind("ffglhost: ", 0) == 0) errors.push_back(line);
  // Exactly one prefixed line is allowed. If a failure printed a second error line, the test stops
  // here before the wording is checked.
  ASSERT_EQ(errors.size(), 1u) << result.err;
  EXPECT_TRUE(Contains(errors[0], piece)) << errors[0];
  // Because the assert above proved one error line exists, the list is not empty. The error must
  // be the last line, so nothing may be printed after it.
  EXPECT_EQ(kivtest::Lines(result.err).back(), errors[0]) << result.err;
}

// The text table names the plug-in with its four-character code in parentheses and lists the
// display names of its parameters.
TEST(CommandLineTest, InfoShowsTheTableAsTextAndJson) {
  const auto text = RunTool({"info", FixturePlugin("passthrough")});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_TRUE(Contains(text.out, "Fixture Pass (FXPT)")) << text.out;
  EXPECT_TRUE(Contains(text.out, "Fade Out"));

  // The "info" command and the "--info" spelling must give the same JSON.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"info", FixturePlugin("passthrough"), "--json"},
        std::vector<std::string>{"--info", FixturePlugin("passthrough"), "--json"}}) {
    const auto json = RunTool(arguments);
    EXPECT_EQ(json.exitCode, 0) << json.err;
    // The JSON object starts at the first character of standard output, so no banner or blank line
    // may come before it.
    EXPECT_EQ(json.out.front(), '{');
    EXPECT_TRUE(Contains(json.out, "\"displayName\": \"Fade Out\"")) << json.out;
    // Each option appears as an object with its display name and numeric value; Full Frame has
    // value 0.
    EXPECT_TRUE(Contains(json.out, "{\"name\": \"Full Frame\", \"value\": 0}")) << json.out;
  }
}

// A text parameter's default, option and buffer element counts, and no range
// for a text even when the plug-in answers one.
TEST(CommandLineTest, InfoShowsTextDefaultsAndElementCounts) {
  // This fixture has a text parameter, an option parameter with four choices and a buffer
  // parameter, so one run covers all three rows.
  const auto text = RunTool({"info", FixturePlugin("sdk_style_effect")});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  // The match includes the padding spaces and the newline, so the column widths of the table are
  // part of what is checked; changing them breaks this line.
  EXPECT_TRUE(Contains(text.out, "text       \"Hello\"    \n")) << text.out;
  // Options are listed as quoted display text, then the value they select; here 0 to 3 for "1" to
  // "4".
  EXPECT_TRUE(Contains(text.out, "4 options: \"1\"=0, \"2\"=1, \"3\"=2, \"4\"=3")) << text.out;
  // A buffer parameter shows "-" in the default column and states its element count and each
  // element's range.
  EXPECT_TRUE(Contains(text.out, "buffer     -          16 elements, each 0 .. 1")) << text.out;
  const auto json = RunTool({"info", FixturePlugin("sdk_style_effect"), "--json"});
  // A text parameter reports null for default, min and max even when the plug-in answers a range;
  // its default goes in defaultText instead.
  EXPECT_TRUE(Contains(json.out, "\"type\": \"text\", \"typeCode\": 100, \"default\": null, \"min\": null, \"max\": null, "
                                 "\"defaultText\": \"Hello\""))
      << json.out;
  // The element count is the last key of the buffer parameter's object.
  EXPECT_TRUE(Contains(json.out, "\"elements\": 16}")) << json.out;
}

// Every case fails while loading or instantiating the plug-in rather than while reading the
// command line, so the exit code is 1, not the 2 used for usage mistakes.
TEST(CommandLineTest, LoadAndInstantiationFailuresAreOneLineAndExitOne) {
  const kivtest::TempFolder folder;
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // The cases are a missing library, a library with no plugMain export, an instantiation failure
  // under render and under bench, and a missing input path.
  const Case cases[] = {
      {{"info", folder.File("missing.so")}, "plug-in not found"},
      {{"info", FixturePlugin("no_plugmain")}, "exports no plugMain"},
      {{"render", FixturePlugin("fails_instantiate"), "--size", "16x8", "--frames", "1", "--out", folder.File("o")},
       "failed to instantiate at 16x8"},
      {{"bench", FixturePlugin("fails_instantiate"), "--sizes", "16x8", "--size", "16x8", "--frames", "1"},
       "failed to instantiate"},
      {{"render", FixturePlugin("passthrough"), "--input", folder.File("none"), "--out", folder.File("o")},
       "input not found"},
  };
  for (const Case& c : cases) {
    // The second argument is the plug-in path or fixture, which tells the cases apart in a failure
    // message.
    SCOPED_TRACE(c.arguments[1]);
    const auto result = RunTool(c.arguments);
    EXPECT_EQ(result.exitCode, 1);
    ExpectOneErrorLine(result, c.message);
  }
}

// A bad --set is a usage mistake: exit 2, with one error line that also names what would have been
// valid.
TEST(CommandLineTest, SetMistakesExitTwoAndSayWhatIsValid) {
  const kivtest::TempFolder folder;
  struct Case {
    std::string set;
    std::vector<const char*> mentions;
  };
  // The unknown-name message lists every parameter, with Fade Out written as Fade_Out. "9=1" shows
  // that a numeric left side is read as a parameter index.
  const Case cases[] = {
      {"Colour=1", {"no parameter named \"Colour\"", "Gain, Fade_Out, Scope, Quality, Caption"}},
      {"Scope=Half", {"\"Half\" is not an option of Scope", "\"Full Frame\", \"Person\""}},
      {"Gain=loud", {"\"loud\" is not a number"}},
      {"9=1", {"no parameter with index 9"}},
  };
  const std::string out = folder.File("render");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    const auto result =
        RunTool({"render", FixturePlugin("passthrough"), "--size", "16x8", "--frames", "1", "--set", c.set, "--out", out});
    EXPECT_EQ(result.exitCode, 2);
    // Every expected mention must appear in the same single error line.
    for (const char* mention : c.mentions) ExpectOneErrorLine(result, mention);
    // Nothing was created: the folder does not exist, so the check fails if render made it before
    // refusing the value.
    EXPECT_FALSE(fs::exists(out));  // refused before anything was written
  }
  // bench checks --set with the same wording and exit code as render.
  const auto bench = RunTool({"bench", FixturePlugin("passthrough"), "--set", "Colour=1", "--sizes", "16x8"});
  EXPECT_EQ(bench.exitCode, 2);
  ExpectOneErrorLine(bench, "no parameter named \"Colour\"");
}

// x.so need not exist. Each mistake is caught while the arguments are read, before any plug-in is
// loaded; otherwise these would exit 1 with "plug-in not found".
TEST(CommandLineTest, CommandLineMistakesExitTwo) {
  // Sizes must lie from 1x1 to 16384x16384, --frames needs a positive whole number and cannot be
  // combined with --seconds, and every list item of --vary and --sizes is checked. The last three
  // cases show that a following option, whether long, short ("-o") or in "--name=value" form,
  // counts as the missing value.
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"paint", "x.so"}, "unknown command 'paint'"},
      {{"render", "x.so", "--colour", "red"}, "unknown option --colour"},
      {{"render", "x.so", "--size", "big"}, "--size \"big\" is not a size"},
      {{"render", "x.so", "--size", "20000x100"}, "from 1x1 to 16384x16384"},
      {{"sheet", FixturePlugin("passthrough"), "--vary", "Gain=0,abc"}, "--vary Gain: \"abc\" is not a number"},
      {{"render", "x.so", "--frames", "0"}, "--frames \"0\" is not a whole number"},
      {{"render", "x.so", "--frames", "2", "--seconds", "1"}, "not both"},
      {{"render"}, "give the plug-in library"},
      {{"bench", "x.so", "--sizes", "16x8,wide"}, "\"wide\" is not a size"},
      // An option where a value belongs is the value forgotten, in any form.
      {{"validate", "x.so", "--audio", "--junit", "x.xml"}, "--audio needs a value"},
      {{"render", "x.so", "--out", "-o", "frames"}, "--out needs a value"},
      {{"render", "x.so", "--set", "--frames=2"}, "--set needs a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto result = RunTool(c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    ExpectOneErrorLine(result, c.message);
  }
}

// "help COMMAND" and "COMMAND --help" show that command's help alone; a bare
// "ffglhost" is a mistake answered with a short usage on standard error.
TEST(CommandLineTest, HelpShowsAllCommandsOrOne) {
  // notShown is a command whose usage line must be absent from a single-command help.
  const struct {
    std::vector<std::string> arguments;
    const char* shown;
    const char* notShown;  // nullptr: the whole help
  } cases[] = {
      {{"help"}, "ffglhost bench PLUGIN", nullptr},
      {{"--help"}, "ffglhost sheet PLUGIN", nullptr},
      {{"bench", "--help"}, "ffglhost bench PLUGIN", "ffglhost render PLUGIN"},
      {{"render", "x.so", "-h"}, "--overwrite", "ffglhost bench PLUGIN"},
      {{"help", "sheet"}, "ffglhost sheet PLUGIN", "ffglhost render PLUGIN"},
  };
  for (const auto& c : cases) {
    // The last argument is what varies between cases, so it labels the trace.
    SCOPED_TRACE(c.arguments.back());
    const auto result = RunTool(c.arguments);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(Contains(result.out, c.shown)) << result.out;
    // Every help, whole or for one command, includes the exit-code section.
    EXPECT_TRUE(Contains(result.out, "Exit codes")) << result.out;
    const bool whole = c.notShown == nullptr;
    // The validate usage line appears only in the whole help. None of the single-command cases
    // asks for validate, so this line separates the two kinds.
    EXPECT_EQ(Contains(result.out, "ffglhost validate PLUGIN"), whole) << result.out;
    // For the whole help this passes at once; otherwise the other command's usage must be missing.
    EXPECT_TRUE(whole || !Contains(result.out, c.notShown)) << result.out;
  }
  // With no arguments at all, nothing goes to standard output. Standard error starts with the
  // usage line and has at most three lines.
  const auto bare = RunTool({});
  EXPECT_EQ(bare.exitCode, 2);
  EXPECT_TRUE(bare.out.empty()) << bare.out;
  EXPECT_EQ(bare.err.rfind("usage: ffglhost COMMAND PLUGIN", 0), 0u) << bare.err;
  EXPECT_LE(kivtest::Lines(bare.err).size(), 3u) << bare.err;
  // Help for an unknown command is a usage mistake with exit 2 and one error line.
  const auto unknown = RunTool({"help", "paint"});
  EXPECT_EQ(unknown.exitCode, 2);
  ExpectOneErrorLine(unknown, "no help for 'paint'");
}

// Warnings come before the work, on standard error; the summary counts right.
TEST(CommandLineTest, WarningsGoToStandardErrorBeforeTheFirstFrame) {
  // Gain=3 lies outside its range of 0 to 2 but is still accepted: render warns and goes on.
  const kivtest::TempFolder folder;
  const auto result = RunTool({"render", FixturePlugin("passthrough"), "--size", "16x8", "--frames", "1", "-o",
                               folder.File("out"), "--set", "Gain=3", "--no-preview", "--no-video"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const size_t warning = result.err.find("warning: Gain=3 lies outside its range 0 .. 2");
  ASSERT_NE(warning, std::string::npos) << result.err;
  // The warning's offset in standard error comes before the first progress line, so it is printed
  // before frame 1 is rendered.
  EXPECT_LT(warning, result.err.find("frame 1/1")) << result.err;
  // Warnings never reach standard output, which carries only the summary.
  EXPECT_FALSE(Contains(result.out, "lies outside")) << result.out;
  EXPECT_TRUE(Contains(result.out, "Rendered 1 frame (16x8")) << result.out;
  // Frame files are numbered from 00000, so the single frame is frame_00000.png.
  EXPECT_TRUE(fs::exists(folder.File("out/frame_00000.png")));
}

TEST(CommandLineTest, RenderWritesFramesSheetAndPreview) {
  const kivtest::TempFolder folder;
  // The folder is created first, so render writes into a folder that already exists.
  const std::string out = folder.File("render 50%");  // a blank and a "%" reach ffmpeg intact
  fs::create_directories(out);
  // Parameters are set by name, by a display name with a blank ("Fade Out"), by index ("2=1"), and
  // by option text ("Quality=Draft").
  const auto result = RunTool({"render", FixturePlugin("passthrough"), "--size", "32x18", "--frames", "3", "--out", out,
                               "--set", "Gain=1", "--set", "Fade Out=0", "--set", "2=1", "--set", "Quality=Draft"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Three frames give files 00000 to 00002 plus the contact sheet; the check below proves there is
  // no fourth frame.
  for (const char* name : {"frame_00000.png", "frame_00001.png", "frame_00002.png", "contact_sheet.png"})
    EXPECT_TRUE(fs::exists(out + "/" + name)) << name;
  EXPECT_FALSE(fs::exists(out + "/frame_00003.png"));
  // The GIF preview exists exactly when ffmpeg is on PATH, so the test holds on machines with and
  // without it.
  const bool ffmpeg = !ffglhost::FindExecutable("ffmpeg").empty();
  EXPECT_EQ(fs::exists(out + "/preview.gif"), ffmpeg);

  EXPECT_TRUE(Contains(result.out, "Rendered 3 frames (32x18, 30 fps) of the built-in performer clip through Fixture Pass."))
      << result.out;
  EXPECT_TRUE(Contains(result.out, "ms per frame on average"));
  EXPECT_TRUE(Contains(result.err, "frame 3/3"));  // progress
  // A pass-through of the clip: the frames are the clip itself, cut-out figure and all.
  const ffglhost::Image frame = ffglhost::ReadPng(out + "/frame_00000.png");
  EXPECT_EQ(frame.width, 32);
  // The clip's top-left corner is fully transparent, outside the cut-out figure.
  EXPECT_EQ(frame.pixel(0, 0)[3], 0);
  const ffglhost::Image sheet = ffglhost::ReadPng(out + "/contact_sheet.png");
  // The sheet holds all three frames side by side, plus margins, so it is wider than three frame
  // widths.
  EXPECT_GT(sheet.width, 3 * 32);
}

// What players and editors need: H.264 in yuv420p at the given frame rate,
// every frame, an odd size padded to an even one.
TEST(CommandLineTest, RenderWritesAnH264VideoBesideThePreview) {
  // ffprobe is what this test runs, so its absence is what decides the skip.
  const std::string ffprobe = ffglhost::FindExecutable("ffprobe");
  if (ffprobe.empty()) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh installs it)";
  const kivtest::TempFolder folder;
  // An odd 33x17 size checks the padding: each odd side grows by one, giving the 34x18 checked
  // below.
  const auto result = RunTool({"render", FixturePlugin("passthrough"), "--size", "33x17", "--frames", "5", "--fps",
                               "24", "--out", folder.path().string(), "--no-sheet"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string video = folder.File("preview.mp4");
  EXPECT_TRUE(Contains(result.out, "Video: " + video)) << result.out;
  EXPECT_TRUE(fs::exists(folder.File("preview.gif")));
  const std::string probed = folder.File("probe.txt");
  // ffprobe's report goes to a file that is read back afterwards.
  ffglhost::ProcessOptions options;
  options.stdoutFile = probed;
  // -count_frames makes ffprobe decode the stream so that nb_read_frames holds the real frame
  // count. "default=nw=1" prints bare key=value lines without section wrappers.
  ASSERT_EQ(ffglhost::RunProcess(ffprobe, {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                           "stream=codec_name,pix_fmt,width,height,r_frame_rate,nb_read_frames",
                                           "-of", "default=nw=1", video},
                                 options),
            0);
  std::ifstream file(probed);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Five frames at 24/1 prove every frame was encoded at the --fps given.
  for (const char* line : {"codec_name=h264", "pix_fmt=yuv420p", "width=34", "height=18", "r_frame_rate=24/1",
                           "nb_read_frames=5"})
    EXPECT_TRUE(Contains(text, line)) << line << " in\n" << text;

  // --no-video leaves no MP4 in the output folder.
  const auto skipped = RunTool({"render", FixturePlugin("passthrough"), "--size", "16x8", "--frames", "1", "--out",
                                folder.File("none"), "--no-video"});
  ASSERT_EQ(skipped.exitCode, 0) << skipped.err;
  EXPECT_FALSE(fs::exists(folder.File("none/preview.mp4")));
}

// An option set by its display text reaches the plug-in: with Full Frame the fixture paints the
// frame opaque red, checked at pixel (5, 5).
TEST(CommandLineTest, OptionTextsReachThePlugin) {
  const kivtest::TempFolder folder;
  const auto result = RunTool({"render", FixturePlugin("passthrough"), "--size", "16x8", "--frames", "1", "--out",
                               folder.path().string(), "--set", "Scope=Full Frame", "--no-preview"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const ffglhost::Image frame = ffglhost::ReadPng(folder.File("frame_00000.png"));
  EXPECT_EQ(std::vector<uint8_t>(frame.pixel(5, 5), frame.pixel(5, 5) + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
}

// Two input pictures loop over three frames, so frame 2 must equal picture 0.
TEST(CommandLineTest, PngSequenceInputLoopsAndPassesThroughUnchanged) {
  const kivtest::TempFolder input, output;
  std::vector<ffglhost::Image> pictures;
  for (int n = 0; n < 2; ++n) {
    ffglhost::Image picture(12, 6);
    for (int i = 0; i < 12 * 6; ++i) {
      // Alpha differs per pixel and per picture, and red never exceeds alpha. For example, i = 3
      // and n = 0 give alpha 21 and red 21*3/4 = 15.
      const uint8_t alpha = static_cast<uint8_t>((i * 7 + n * 50) % 256);
      picture.rgba[i * 4 + 3] = alpha;
      picture.rgba[i * 4 + 0] = static_cast<uint8_t>(alpha * (i % 5) / 4);
    }
    ffglhost::WritePng(input.File("in" + std::to_string(n + 1) + ".png"), picture);
    pictures.push_back(picture);
  }
  // The pictures are 12x6 while --texture-size is 16x8; the summary and the frames still report
  // and keep the pictures' own 12x6.
  const auto result = RunTool({"render", FixturePlugin("passthrough"), "--input", input.path().string(), "--frames",
                               "3", "--texture-size", "16x8", "--out", output.path().string(), "--no-preview"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Contains(result.out, "(12x6, 30 fps) of 2 PNG files from")) << result.out;
  // The RGBA bytes are compared exactly, so any change to a pixel fails. The file name pattern
  // works only while n stays below 10.
  for (int n = 0; n < 3; ++n)
    EXPECT_EQ(ffglhost::ReadPng(output.File("frame_0000" + std::to_string(n) + ".png")).rgba, pictures[n % 2].rgba) << n;
}

// This fixture leaves GL_BLEND enabled after a frame. Strict checking is on by default, so render
// fails with exit 1.
TEST(CommandLineTest, StrictModeFailsOnStateLeftBehindAndNoStrictWarns) {
  const kivtest::TempFolder folder;
  const std::vector<std::string> render{"render", FixturePlugin("leaves_blend"), "--size", "16x8",  "--frames",
                                        "2",      "--out",                       folder.path().string(), "--no-preview"};
  const auto strict = RunTool(render);
  EXPECT_EQ(strict.exitCode, 1);
  // The message names the call and its code (process frame, 17), the frame, and the state that
  // differs.
  ExpectOneErrorLine(strict, "after process frame (code 17), frame 1 the GL state differs: GL_BLEND is enabled");

  // The same arguments with --no-strict turn the failure into a warning, and the run exits 0.
  std::vector<std::string> lenient = render;
  lenient.push_back("--no-strict");
  const auto warned = RunTool(lenient);
  EXPECT_EQ(warned.exitCode, 0) << warned.err;
  EXPECT_TRUE(Contains(warned.err, "warning: after process frame (code 17), frame 1 the GL state differs: GL_BLEND"))
      << warned.err;
}

// The host framebuffer restored with GL_FRAMEBUFFER moves the read binding of
// a host that reads from another framebuffer: render says so once as a note,
// with the validator's words, and goes on (strict too); a fault still stops it.
TEST(CommandLineTest, RenderNotesTheReadBindingAsTheValidatorDoes) {
  // Both fixtures restore the framebuffer in the way the note describes; render must accept them
  // and note it.
  const kivtest::TempFolder folder;
  for (const char* fixture : {"restores_host_fbo", "joins_framebuffer_bindings"}) {
    SCOPED_TRACE(fixture);
    const auto result = RunTool({"render", FixturePlugin(fixture), "--size", "16x8", "--frames", "4", "--out",
                                 folder.File(fixture), "--no-preview"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> notes;
    // Only one note appears across all four frames, so it is printed once, not once per frame.
    for (const std::string& line : kivtest::Lines(result.err))
      if (line.rfind("note: after ", 0) == 0) notes.push_back(line);
    ASSERT_EQ(notes.size(), 1u) << result.err;
    EXPECT_TRUE(
        Contains(notes[0], "as on entry: the host framebuffer restored with GL_FRAMEBUFFER (the common SDK's way)"))
        << notes[0];
  }
}

// Sources get no input and mixers two: the second from --input2 or, without
// one, a built-in pattern (the note on stderr). A mixer's picture differs
// with its second input.
TEST(CommandLineTest, RenderDrivesSourcesAndMixersAsHostsDo) {
  // Shared render options write only the frames: no preview, video or sheet.
  const kivtest::TempFolder folder;
  const auto render = [&folder](const std::string& plugin, const std::string& out,
                                const std::vector<std::string>& more) {
    std::vector<std::string> arguments{"render", FixturePlugin(plugin), "--size", "16x8", "--frames", "1", "--out",
                                       folder.File(out), "--no-preview", "--no-video", "--no-sheet"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunTool(arguments);
  };
  // The source renders first, because its frame_00000.png becomes the mixer's second input below.
  const auto source = render("sdk_style_source", "source", {});
  ASSERT_EQ(source.exitCode, 0) << source.err;
  EXPECT_TRUE(Contains(source.err, "is a source: it gets no input")) << source.err;
  const auto patterned = render("sdk_style_mixer", "pattern", {});
  ASSERT_EQ(patterned.exitCode, 0) << patterned.err;
  EXPECT_TRUE(Contains(patterned.err, "is a mixer: its second input is the built-in pattern")) << patterned.err;
  const auto mixed = render("sdk_style_mixer", "mixed", {"--input2", folder.File("source") + "/frame_00000.png"});
  ASSERT_EQ(mixed.exitCode, 0) << mixed.err;
  EXPECT_TRUE(Contains(mixed.err, "is a mixer: its second input is ")) << mixed.err;
  // The mixer's output with the built-in pattern differs from its output with the source's frame,
  // so the second input reaches the plug-in.
  EXPECT_NE(ffglhost::ReadPng(folder.File("pattern") + "/frame_00000.png").rgba,
            ffglhost::ReadPng(folder.File("mixed") + "/frame_00000.png").rgba);
  // bench drives them the same way.
  for (const std::vector<std::string>& more :
       {std::vector<std::string>{FixturePlugin("sdk_style_source")}, std::vector<std::string>{FixturePlugin("sdk_style_mixer")},
        std::vector<std::string>{FixturePlugin("sdk_style_mixer"), "--input2", folder.File("source") + "/frame_00000.png"}}) {
    std::vector<std::string> arguments{"bench"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    // bench accepts --input2 in the same way; a single frame with no warm-up is enough to show it
    // runs.
    arguments.insert(arguments.end(), {"--size", "16x8", "--sizes", "16x8", "--frames", "1", "--warmup", "0"});
    const auto bench = RunTool(arguments);
    EXPECT_EQ(bench.exitCode, 0) << testing::PrintToString(arguments) << bench.err;
  }
}

// PATH points at an empty folder, so the tool finds neither ffmpeg nor ffprobe.
TEST(CommandLineTest, MissingFfmpegIsANoteForThePreviewAndAnErrorForVideo) {
  const kivtest::TempFolder folder, emptyPath;
  const std::map<std::string, std::string> noFfmpeg{{"PATH", emptyPath.path().string()}};
  const auto render = RunTool({"render", FixturePlugin("passthrough"), "--size", "16x8", "--frames", "1", "--out",
                               folder.File("out")},
                              noFfmpeg);
  // Without ffmpeg, the preview and the video are skipped with notes only, the run still exits 0,
  // and the frames are written.
  EXPECT_EQ(render.exitCode, 0) << render.err;
  EXPECT_TRUE(Contains(render.err, "note: no preview: ffmpeg is not installed")) << render.err;
  EXPECT_TRUE(Contains(render.err, "note: no video: ffmpeg is not installed")) << render.err;
  EXPECT_TRUE(fs::exists(folder.File("out/frame_00000.png")));
  EXPECT_FALSE(fs::exists(folder.File("out/preview.gif")));

  const std::string video = folder.File("clip.mp4");
  // An empty file named clip.mp4 as input has to be decoded with ffmpeg, so here the missing
  // program is an error with exit 1.
  std::fclose(std::fopen(video.c_str(), "wb"));
  const auto decode = RunTool({"render", FixturePlugin("passthrough"), "--input", video, "--out", folder.File("v")},
                              noFfmpeg);
  EXPECT_EQ(decode.exitCode, 1);
  ExpectOneErrorLine(decode, "ffmpeg is not installed (not found on PATH); install it (apt-get install ffmpeg)");
}

// bench times every --sizes entry and marks the --size entry as the reference row.
TEST(CommandLineTest, BenchComparesWithACopyAtEverySize) {
  const auto result = RunTool({"bench", FixturePlugin("passthrough"), "--size", "32x18", "--sizes", "16x8,32x18",
                               "--frames", "2", "--warmup", "1"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Contains(result.out, "Fixture Pass: 2 frames per size after 1 warm-up frames")) << result.out;
  const auto lines = kivtest::Lines(result.out);
  int rows = 0;
  for (const std::string& line : lines) {
    // Start-up lines also mention 16x8, so they are skipped before rows are counted.
    if (line.rfind("Start-up", 0) == 0) continue;
    if (Contains(line, "16x8")) {
      // Rows other than the --size row begin with a blank; the --size row, 32x18 here, begins with
      // '*'.
      EXPECT_EQ(line[0], ' ') << line;
      ++rows;
    }
    if (Contains(line, "32x18")) {
      EXPECT_EQ(line[0], '*') << line;
      ++rows;
    }
  }
  // There is exactly one row per listed size.
  EXPECT_EQ(rows, 2) << result.out;
  EXPECT_TRUE(Contains(result.out, "ratio"));
  // Without --baseline, each row is compared with a plain copy as a ratio, and no baseline
  // appears.
  EXPECT_FALSE(Contains(result.out, "baseline"));
  // Start-up times are printed with one decimal for the first instance, its first frame and a
  // second instance.
  EXPECT_TRUE(std::regex_search(result.out, std::regex(R"(Start-up at 16x8: first instance \d+\.\d ms \+ first frame )"
                                                       R"(\d+\.\d ms; second instance \d+\.\d ms)")))
      << result.out;

  // --baseline takes an assignment in --set form; the rows are then compared against that setting
  // ("vs baseline").
  const auto baseline = RunTool({"bench", FixturePlugin("passthrough"), "--size", "16x8", "--sizes", "16x8", "--frames",
                                 "1", "--warmup", "0", "--set", "Gain=1", "--baseline", "Scope=Full Frame"});
  ASSERT_EQ(baseline.exitCode, 0) << baseline.err;
  EXPECT_TRUE(Contains(baseline.out, "vs baseline")) << baseline.out;
  // The baseline assignment is checked like --set, so an unknown name exits 2 with the same
  // message.
  const auto mistake = RunTool({"bench", FixturePlugin("passthrough"), "--baseline", "Colour=1"});
  EXPECT_EQ(mistake.exitCode, 2);
  ExpectOneErrorLine(mistake, "no parameter named \"Colour\"");
}

// One picture per value, side by side with its label underneath, in one PNG.
TEST(CommandLine, SheetShowsOnePicturePerValue) {
  const kivtest::TempFolder folder;
  const std::string out = folder.File("sheets/scope.png");
  const auto result = RunTool({"sheet", FixturePlugin("passthrough"), "--vary", "Scope=Full Frame,Person", "--size",
                               "16x8", "--at", "0.05", "--columns", "2", "--out", out});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Contains(result.out, "Sheet of 2 pictures (3 frames each")) << result.out;
  EXPECT_TRUE(Contains(result.err, "picture 2/2: Scope: Person")) << result.err;
  const ffglhost::Image sheet = ffglhost::ReadPng(out);
  // The expected width is 6 + 2 * (16 + 6) = 50: a 6-pixel outer margin, then each 16-pixel
  // picture followed by 6 more pixels.
  ASSERT_EQ(sheet.width, 6 + 2 * (16 + 6));
  // The first picture is the fixture's red full frame, the second the clip.
  const uint8_t* full = sheet.pixel(6 + 8, 6 + 4);
  EXPECT_EQ(std::vector<uint8_t>(full, full + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
  // The second picture starts at 6 + 22 = 28, so its centre is at x = 36.
  const uint8_t* person = sheet.pixel(6 + 22 + 8, 6 + 4);
  EXPECT_NE(std::vector<uint8_t>(person, person + 4), (std::vector<uint8_t>{255, 0, 0, 255}));

  // Each --vary mistake is a usage error with exit 2. The cases are a missing --vary, a name
  // without values, an empty item between two commas, and an unknown option value.
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } mistakes[] = {
      {{"sheet", FixturePlugin("passthrough")}, "give the parameter to vary"},
      {{"sheet", FixturePlugin("passthrough"), "--vary", "Scope"}, "give a parameter and its values"},
      {{"sheet", FixturePlugin("passthrough"), "--vary", "Scope=Person,,Full Frame"}, "has an empty value"},
      {{"sheet", FixturePlugin("passthrough"), "--vary", "Scope=Sideways"}, "Sideways"},
  };
  for (const auto& c : mistakes) {
    SCOPED_TRACE(c.message);
    const auto mistake = RunTool(c.arguments);
    EXPECT_EQ(mistake.exitCode, 2);
    ExpectOneErrorLine(mistake, c.message);
  }
}

// sheet --input: the pictures come from the given frames, not the clip.
TEST(CommandLine, SheetReadsTheInputGiven) {
  const kivtest::TempFolder folder;
  ffglhost::Image green(16, 8);
  // The chained assignment sets green and alpha to 255 in every pixel.
  for (size_t i = 0; i < green.rgba.size(); i += 4) green.rgba[i + 1] = green.rgba[i + 3] = 255;
  ffglhost::WritePng(folder.File("green.png"), green);
  const std::string out = folder.File("sheet.png");
  const auto result = RunTool({"sheet", FixturePlugin("passthrough"), "--vary", "Gain=1,0.5", "--input",
                               folder.File("green.png"), "--size", "16x8", "--at", "0.05", "-o", out});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Contains(result.err, "picture 2/2: Gain: 0.5")) << result.err;
  const ffglhost::Image sheet = ffglhost::ReadPng(out);
  const uint8_t* first = sheet.pixel(6 + 8, 6 + 4);
  const uint8_t* second = sheet.pixel(6 + 22 + 8, 6 + 4);
  // At gain 1 the pass-through shows the input unchanged: opaque green, not the clip.
  EXPECT_EQ(std::vector<uint8_t>(first, first + 4), (std::vector<uint8_t>{0, 255, 0, 255}));
  EXPECT_NEAR(second[1], 128 + 8, 2);  // half the gain, over half the sheet's background of 16
  // At half gain the red channel stays low, with no colour from the clip, so the picture comes
  // from the given input.
  EXPECT_LT(second[0], 20);
}

}  // namespace
