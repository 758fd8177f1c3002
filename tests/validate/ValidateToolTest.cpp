// `ffglhost validate` as CI runs it: the plug-in passes the host contract and
// the hardening (--strict), the well-behaved fixtures pass, and every broken
// fixture fails with the check that catches its fault named. The checks run in child processes of
// the tool, so these tests need no GL context of their own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GLTest.h"
#include "system/Process.h"

namespace {

struct ToolOutput {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The text of a temporary file, which goes.
std::string TakeFile(const char* path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  std::remove(path);
  return text.str();
}

ToolOutput Validate(const std::vector<std::string>& arguments) {
  char out[] = "/tmp/kiv_validate_XXXXXX";
  char err[] = "/tmp/kiv_validate_err_XXXXXX";
  for (char* path : {out, err}) {
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
  }
  std::vector<std::string> all = {"validate"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  ffglhost::ProcessOptions options;
  options.stdoutFile = out;
  options.stderrFile = err;
  ToolOutput result;
  result.exitCode = ffglhost::RunProcess(kivtest::BuildPath("KIV_FFGLHOST"), all, options);
  result.out = TakeFile(out);
  result.err = TakeFile(err);
  return result;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Fixture(const std::string& name) {
  return kivtest::BuildPath("KIV_FIXTURE_PLUGINS") + "/fixture_" + name + ".so";
}

// The report line of one check, or "" when the check did not run.
std::string LineOf(const std::string& report, const std::string& check) {
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 6 && line.compare(6, check.size() + 1, check + " ") == 0) return line;
  return "";
}

// Each fixture against the check that must catch its fault (or, for the
// well-behaved ones, nothing). A contract fault fails the default level; a
// hardening fault is reported at the default level but fails only --strict.
enum class Verdict { Passes, FailsContract, FailsHardening };

struct FixtureCase {
  const char* fixture;
  Verdict verdict;
  const char* check;   // the check that catches the fault
  const char* reason;  // a part of the reason it gives
  const char* level = "5";
  const char* situation = nullptr;  // where the line says it was seen, ahead of the reason
};

// A fault in the first frame, before any value was set, is named as such.
constexpr const char* kAtTheDefaults = "at the default values (nothing set): pixel (";

void PrintTo(const FixtureCase& c, std::ostream* out) { *out << c.fixture; }

class FixtureVerdictTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureVerdictTest, TheCheckThatCatchesItsFaultFailsWithItsReason) {
  const FixtureCase& c = GetParam();
  // Every check at the default level: the verdict follows the kind of the
  // fault; then the check alone with --strict, which fails either kind.
  const ToolOutput result = Validate({Fixture(c.fixture), "--level", c.level});
  EXPECT_EQ(result.exitCode, c.verdict == Verdict::FailsContract ? 1 : 0) << result.out;
  const std::string line = LineOf(result.out, c.check);
  EXPECT_EQ(line.rfind("FAIL", 0), 0u) << c.check << " in\n" << result.out;
  EXPECT_NE(line.find(c.reason), std::string::npos) << line;
  if (c.situation) {
    EXPECT_LT(line.find(c.situation), line.find(c.reason)) << line;
  }
  const std::string strict = c.verdict == Verdict::FailsHardening ? " --strict" : "";
  EXPECT_NE(result.out.find("reproduce: ffglhost validate " + Fixture(c.fixture) + " --level " + c.level +
                            " --seed 1 --only " + c.check + strict),
            std::string::npos)
      << result.out;
  if (c.verdict == Verdict::FailsHardening) {
    EXPECT_NE(result.out.find("PASSED:"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("(not judged; --strict judges it)"), std::string::npos) << result.out;
    EXPECT_EQ(Validate({Fixture(c.fixture), "--level", c.level, "--only", c.check, "--strict"}).exitCode, 1);
  } else {
    EXPECT_NE(result.out.find("FAILED:"), std::string::npos) << result.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixtureVerdictTest,
    ::testing::Values(
        FixtureCase{"no_plugmain", Verdict::FailsContract, "library.load", "exports no plugMain"},
        FixtureCase{"fails_instantiate", Verdict::FailsContract, "lifecycle.viewports",
                    "instantiate (code 18) failed at 64x36"},
        FixtureCase{"leaves_blend", Verdict::FailsContract, "lifecycle.viewports", "GL_BLEND is enabled"},
        FixtureCase{"leaves_texture", Verdict::FailsContract, "lifecycle.viewports", "GL_TEXTURE_BINDING_2D on unit 3"},
        FixtureCase{
            "raises_gl_error", Verdict::FailsContract, "lifecycle.viewports",
            "after process frame (code 17), frame 1 in frame 1 at 64x36: GL error pending: GL_INVALID_OPERATION"},
        FixtureCase{"leaks_texture", Verdict::FailsContract, "lifecycle.viewports",
                    "after de-instantiating at 64x36: GL objects left: 1 texture (6 times)"},
        FixtureCase{"release_leaks_colour", Verdict::FailsContract, "lifecycle.viewports",
                    "after de-instantiating at 64x36: GL objects left: 1 texture"},
        FixtureCase{"release_leaks_colour", Verdict::FailsContract, "lifecycle.cycles",
                    "after de-instantiate (code 19) in cycle 1: GL_TEXTURE_BINDING_2D on unit 0"},
        FixtureCase{"overflows_display_name", Verdict::FailsContract, "parameters.string-buffers", "(past maxToWrite)"},
        FixtureCase{"draws_straight_colour", Verdict::FailsContract, "frames.random-parameters",
                    "colour above alpha (straight alpha), not premultiplied colour", "5", kAtTheDefaults},
        FixtureCase{"alpha_above_one", Verdict::FailsContract, "frames.random-parameters", ": alpha above 1", "5",
                    kAtTheDefaults},
        // The crash names its call; the signal is the sanitizer's abort in a sanitized build.
        FixtureCase{"crashes_on_odd_time", Verdict::FailsHardening, "hardening.odd-values",
                    "during: set time (code 20) to nan"},
        FixtureCase{"reads_past_parameters", Verdict::FailsHardening, "hardening.parameter-indices",
                    "parameter display name (code 51) of the parameter index 7 (there are 7) copies unprintable bytes"},
        FixtureCase{"ignores_entry_state", Verdict::FailsHardening, "hardening.entry-state",
                    "face culling with a CW front face: nothing is drawn"},
        // Each keeps the rest of the entry state and fails for its item.
        FixtureCase{"ignores_culling", Verdict::FailsHardening, "hardening.entry-state",
                    "1) after process frame (code 17) entered with face culling with a CW front face: nothing is drawn (576 of "
                    "576 pixels differ",
                    "1"},
        FixtureCase{"targets_from_unpack_buffer", Verdict::FailsHardening, "hardening.entry-state",
                    "1) after process frame (code 17) entered with a pixel-unpack buffer bound: a GL error is left pending "
                    "(0x502)",
                    "1"},
        FixtureCase{"samples_with_input_filter", Verdict::FailsHardening, "hardening.entry-state",
                    "1) after process frame (code 17) entered with the input texture's own filter a mipmap filter "
                    "without mipmaps (nearest magnification): the picture is black",
                    "1"},
        FixtureCase{"trusts_allocations", Verdict::FailsHardening, "hardening.gl-faults",
                    "with texture storage failing: GL error pending: GL_OUT_OF_MEMORY"},
        // From API 2.3 on a source's output is premultiplied colour, as an effect's.
        FixtureCase{"straight_colour_source_api23", Verdict::FailsContract, "frames.random-parameters",
                    "colour above alpha (straight alpha), not premultiplied colour", "1", kAtTheDefaults},
        FixtureCase{"reads_other_parameter", Verdict::FailsContract, "parameters.instance-calls",
                    "(get parameter, code 9), the value set on Fade_Out", "1"},
        FixtureCase{"throws_from_plugmain", Verdict::FailsContract, "parameters.instance-calls",
                    "an exception came out of plugMain in parameter display (code 7) (input 1, instance 0x", "1"},
        // The host modes: top-left orientation, thumbnails, parameter events.
        FixtureCase{"top_left_ignored", Verdict::FailsContract, "frames.top-left",
                    "top-left orientation enabled (code 49), the output is drawn bottom-left", "1"},
        FixtureCase{"thumbnail_wrong_size", Verdict::FailsContract, "library.thumbnail",
                    "thumbnail (code 42) into a buffer of 8x8 x 4 bytes wrote past the buffer (at byte 256 of 256)",
                    "1"},
        FixtureCase{"event_for_no_parameter", Verdict::FailsContract, "calls.parameter-events",
                    "event 0 names parameter 8, which does not exist (there are 5)", "1"},
        FixtureCase{"event_for_no_parameter", Verdict::FailsContract, "calls.parameter-events",
                    "event 1 has the flags 0x100, bits that no FFGL version defines", "1"},
        // What random values and the first size never show: a resize to a host's usual
        // size, every parameter at a range end, a source handed an array with no input.
        FixtureCase{"ignores_resize", Verdict::FailsContract, "lifecycle.resize",
                    "after a resize (code 23) from 160x90 to 1920x1080: 2059200 of 2073600 pixels not drawn, the "
                    "picture spans 160x90: it does not fill the new viewport",
                    "1"},
        FixtureCase{"nan_at_range_ends", Verdict::FailsContract, "frames.random-parameters", ": not a finite colour",
                    "1", "with every parameter at its minimum: pixel ("},
        FixtureCase{"source_reads_input", Verdict::FailsHardening, "hardening.source-inputs",
                    "during: process frame (code 17) of a source with 0 inputs and an array of null texture pointers",
                    "1"},
        // Its GLEW is not the host's: never loaded, the first GL call crashes.
        FixtureCase{"skips_gl_loader", Verdict::FailsContract, "lifecycle.viewports", "the plug-in crashed: "}),
    [](const ::testing::TestParamInfo<FixtureCase>& info) {
      return std::string(info.param.fixture) + "_" + std::to_string(info.index);
    });

TEST(ValidateToolTest, KivLumivanePassesTheContractAndTheHardening) {
  const ToolOutput result = Validate({kivtest::BuildPath("KIV_PLUGIN"), "--strict"});
  EXPECT_EQ(result.exitCode, 0) << result.out;
  EXPECT_NE(result.out.find("PASSED: host contract "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(" failed, 0 skipped; hardening "), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("FAIL "), std::string::npos) << result.out;
  // Kiv Lumivane keeps every binding as it found it: no note of that. Its one
  // note: it takes the host's time but animates on the wall clock (unless
  // FX_DEMO_CLOCK is set), so the same host times draw other pictures.
  const size_t hostTime = result.out.find('\n', result.out.find(LineOf(result.out, "frames.host-time")));
  for (size_t note = result.out.find("\n      note: "); note != std::string::npos;
       note = result.out.find("\n      note: ", note + 1))
    EXPECT_EQ(note, hostTime) << "a note that is not of the host's time:\n" << result.out;
  EXPECT_EQ(LineOf(result.out, "timing.frames").rfind("PASS", 0), 0u) << result.out;
}

// Plug-ins that keep the host contract pass every check, hardening included:
// the pass-through fixture, the effect-memory example built on the
// framework, and effects, mixers and sources that answer as plug-ins on the
// common SDK classes do (a range and a group past the end succeed, code 9
// past the end answers 0.0, an option default of 3, text and buffer
// parameters).
struct WellBehaved {
  const char* library;
  const char* level;
};

void PrintTo(const WellBehaved& w, std::ostream* out) { *out << w.library; }

class WellBehavedFixtureTest : public ::testing::TestWithParam<WellBehaved> {};

TEST_P(WellBehavedFixtureTest, PassesEveryCheckStrictly) {
  const ToolOutput result =
      Validate({kivtest::BuildPath("KIV_FIXTURE_PLUGINS") + "/" + GetParam().library + ".so", "--strict", "--level",
                GetParam().level});
  EXPECT_EQ(result.exitCode, 0) << result.out;
  EXPECT_EQ(result.out.find("FAIL "), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, WellBehavedFixtureTest,
    ::testing::Values(WellBehaved{"fixture_passthrough", "5"}, WellBehaved{"memory_trails", "5"},
                      WellBehaved{"fixture_sdk_style_effect", "2"}, WellBehaved{"fixture_sdk_style_mixer", "2"},
                      WellBehaved{"fixture_sdk_style_source", "2"}, WellBehaved{"fixture_fft_bars", "2"}),
    [](const ::testing::TestParamInfo<WellBehaved>& info) { return std::string(info.param.library); });

// A plug-in that draws as if every host were tidy: every item of the entry
// state it ignores is named with what it did to the picture, and one that
// keeps the whole entry state passes. The fixtures that fail for one item
// fail for it alone (and for all of them at once).
TEST(ValidateToolTest, EntryStateCheckNamesEachItemThatBreaksThePicture) {
  const ToolOutput result = Validate({Fixture("ignores_entry_state"), "--only", "hardening.entry-state", "--strict"});
  EXPECT_EQ(result.exitCode, 1) << result.out;
  const std::string line = LineOf(result.out, "hardening.entry-state");
  EXPECT_NE(line.find("culling of GL_FRONT_AND_BACK: nothing is drawn"), std::string::npos) << line;
  EXPECT_NE(line.find("polygon mode GL_LINE: "), std::string::npos) << line;
  EXPECT_NE(line.find("more distinct faults"), std::string::npos) << line;
  for (const char* fixture : {"ignores_culling", "targets_from_unpack_buffer", "samples_with_input_filter"}) {
    const ToolOutput one = Validate({Fixture(fixture), "--only", "hardening.entry-state", "--strict"});
    const std::string faults = LineOf(one.out, "hardening.entry-state");
    const size_t items = faults.find(" distinct faults: ");
    ASSERT_NE(items, std::string::npos) << faults;
    const int count = std::stoi(faults.substr(faults.rfind(' ', items - 1) + 1));
    EXPECT_EQ(count, std::string(fixture) == "ignores_culling" ? 3 : 2) << faults;
    EXPECT_NE(faults.find("every item at once: "), std::string::npos) << faults;
  }
  const ToolOutput careful = Validate({Fixture("passthrough"), "--only", "hardening.entry-state", "--strict"});
  EXPECT_EQ(careful.exitCode, 0) << careful.out;
}

// Correct plug-ins that differ from the strict contract only where no host
// sees a fault: events and texts as real plug-ins raise and write them, a
// source of API 2.1 drawing straight colour, the host
// framebuffer restored with GL_FRAMEBUFFER (a note beside the result, never
// a failure, --strict included), colour differences below half an 8-bit step,
// standard parameters stored in steps or with float rounding.
struct CorrectCase {
  const char* fixture;
  const char* check;  // the check whose line carries the note, or nullptr
  const char* note;
};

void PrintTo(const CorrectCase& c, std::ostream* out) { *out << c.fixture; }

class CorrectFixtureTest : public ::testing::TestWithParam<CorrectCase> {};

TEST_P(CorrectFixtureTest, PassesStrictlyWithTheNoteItEarns) {
  const CorrectCase& c = GetParam();
  const ToolOutput result = Validate({Fixture(c.fixture), "--strict", "--level", "1"});
  EXPECT_EQ(result.exitCode, 0) << result.out;
  EXPECT_EQ(result.out.find("FAIL "), std::string::npos) << result.out;
  if (!c.check) {
    EXPECT_EQ(result.out.find("note: "), std::string::npos) << result.out;
    return;
  }
  const size_t line = result.out.find(LineOf(result.out, c.check));
  ASSERT_NE(line, std::string::npos) << result.out;
  const size_t note = result.out.find("\n      note: ", line);
  ASSERT_NE(note, std::string::npos) << result.out;
  EXPECT_NE(result.out.find(c.note, note), std::string::npos) << result.out;
}

constexpr const char* kHostFramebufferNote =
    "as on entry: the host framebuffer restored with GL_FRAMEBUFFER (the common SDK's way)";

INSTANTIATE_TEST_SUITE_P(
    Fixtures, CorrectFixtureTest,
    ::testing::Values(CorrectCase{"straight_colour_source", nullptr, nullptr},
                      CorrectCase{"restores_host_fbo", "lifecycle.viewports", kHostFramebufferNote},
                      CorrectCase{"joins_framebuffer_bindings", "lifecycle.viewports", kHostFramebufferNote},
                      CorrectCase{"sub_quantum_colour", nullptr, nullptr},
                      CorrectCase{"quantises_parameters", nullptr, nullptr},
                      CorrectCase{"top_left_source", nullptr, nullptr},
                      // Display-name and value events from a plug-in of API 2.1; a description of
                      // several lines with a tab and UTF-8.
                      CorrectCase{"name_and_value_events", nullptr, nullptr},
                      CorrectCase{"multiline_description", nullptr, nullptr}),
    [](const ::testing::TestParamInfo<CorrectCase>& info) { return std::string(info.param.fixture); });

// A plug-in that takes the host's time but animates on the wall clock draws a
// valid picture, only not the same one at the same host time: a note that
// says its verdicts may vary, never a failure.
TEST(ValidateToolTest, AnimationOnTheWallClockIsANote) {
  const ToolOutput result = Validate({Fixture("animates_on_wall_clock"), "--level", "1", "--only", "frames"});
  EXPECT_EQ(result.exitCode, 0) << result.out;
  const std::string line = LineOf(result.out, "frames.host-time");
  EXPECT_NE(line.find("PASS"), std::string::npos) << result.out;
  EXPECT_NE(line.find("other pictures"), std::string::npos) << line;
  const size_t note = result.out.find("\n      note: at the host time ", result.out.find(line));
  ASSERT_NE(note, std::string::npos) << result.out;
  EXPECT_NE(result.out.find("the verdicts of checks that compare pictures may vary from run to run", note),
            std::string::npos)
      << result.out;
  const ToolOutput steady = Validate({Fixture("passthrough"), "--level", "1", "--only", "frames.host-time"});
  EXPECT_NE(LineOf(steady.out, "frames.host-time").find("the same pictures"), std::string::npos) << steady.out;
  EXPECT_EQ(steady.out.find("note: "), std::string::npos) << steady.out;
}

// A fault seen in every frame is one line with its count; distinct faults
// are each listed, the first at the default values named as such.
TEST(ValidateToolTest, ReportsEachDistinctFaultOnceWithItsCount) {
  const ToolOutput result = Validate({Fixture("release_leaks_colour"), "--only", "lifecycle.viewports"});
  const std::string line = LineOf(result.out, "lifecycle.viewports");
  EXPECT_NE(line.find("3 distinct faults: 1) after instantiate (code 18) at 64x36: GL_TEXTURE_BINDING_2D on unit 0"),
            std::string::npos)
      << line;
  EXPECT_NE(line.find("2) after de-instantiate (code 19) at 64x36: GL_TEXTURE_BINDING_2D on unit 0"), std::string::npos)
      << line;
  EXPECT_NE(line.find("3) after de-instantiating at 64x36: GL objects left: 1 texture (6 times)"), std::string::npos)
      << line;
}

TEST(ValidateToolTest, JsonReportNamesTheFailureAndItsReproduction) {
  const ToolOutput result = Validate(
      {Fixture("crashes_on_odd_time"), "--only", "frames", "--only", "hardening.odd-values", "--seed", "7", "--json",
       "--strict"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out.rfind("{\n", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("\"strict\": true"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\"passed\": false"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("{\"name\": \"frames.random-parameters\", \"kind\": \"contract\", \"status\": \"pass\""),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("{\"name\": \"hardening.odd-values\", \"kind\": \"hardening\", \"status\": \"fail\""),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("\"reproduce\": \"ffglhost validate " + Fixture("crashes_on_odd_time") +
                            " --level 5 --seed 7 --only hardening.odd-values --strict\""),
            std::string::npos)
      << result.out;
}

// --junit: one test case per check; a judged failure carries its text and
// the command that repeats it, an unjudged hardening failure is skipped with
// its text, a note goes to the test case's output. An existing file is
// replaced only with --overwrite.
TEST(ValidateToolTest, JUnitReportHasOneTestCasePerCheck) {
  char path[] = "/tmp/kiv_junit_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string file = std::string(path) + ".xml";
  std::rename(path, file.c_str());
  const std::vector<std::string> run = {Fixture("crashes_on_odd_time"),
                                        "--level",
                                        "1",
                                        "--only",
                                        "hardening.odd-values",
                                        "--only",
                                        "library.load",
                                        "--junit",
                                        file};
  EXPECT_EQ(Validate(run).exitCode, 1) << "an existing file is kept without --overwrite";
  std::vector<std::string> overwrite = run;
  overwrite.push_back("--overwrite");
  EXPECT_EQ(Validate(overwrite).exitCode, 0);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  std::remove(file.c_str());
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"ffglhost validate\" tests=\"2\" "
                      "failures=\"0\" errors=\"0\" skipped=\"1\"",
                      0),
            0u)
      << xml;
  EXPECT_NE(xml.find("<testcase classname=\"ffglhost.validate.contract\" name=\"library.load\""), std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<testcase classname=\"ffglhost.validate.hardening\" name=\"hardening.odd-values\""),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<skipped message=\"a hardening fault, not judged without --strict: the plug-in crashed: "),
            std::string::npos)
      << xml;
  std::vector<std::string> strict = overwrite;
  strict.push_back("--strict");
  EXPECT_EQ(Validate(strict).exitCode, 1);
  std::ifstream again(file);
  std::stringstream strictText;
  strictText << again.rdbuf();
  const std::string strictXml = strictText.str();
  std::remove(file.c_str());
  EXPECT_NE(strictXml.find("failures=\"1\""), std::string::npos) << strictXml;
  EXPECT_NE(strictXml.find("<failure type=\"hardening\" message=\"the plug-in crashed: "), std::string::npos)
      << strictXml;
  EXPECT_NE(strictXml.find("during: set time (code 20) to nan"), std::string::npos) << strictXml;
  EXPECT_NE(strictXml.find("&#10;reproduce: ffglhost validate " + Fixture("crashes_on_odd_time") +
                           " --level 1 --seed 1 --only hardening.odd-values --strict</failure>"),
            std::string::npos)
      << strictXml;
}

TEST(ValidateToolTest, TheSameSeedRepeatsTheSameRandomCalls) {
  const auto fuzzLine = [](const std::string& seed) {
    const std::string line =
        LineOf(Validate({Fixture("passthrough"), "--only", "hardening.host-calls", "--level", "1", "--seed", seed}).out,
               "hardening.host-calls");
    return line.substr(line.find(" s  ") + 4);  // without the time
  };
  const std::string first = fuzzLine("3");
  EXPECT_NE(first.find("random host calls"), std::string::npos) << first;
  EXPECT_EQ(fuzzLine("3"), first);
  EXPECT_NE(fuzzLine("4"), first);
}

// A silent 16-bit mono WAV file of `samples` samples at 22050 Hz.
void WriteSilentWav(const std::string& path, uint32_t samples) {
  const uint32_t rate = 22050, bytes = 2 * samples;
  const auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  const auto u16 = [](uint32_t v) { return std::string{char(v), char(v >> 8)}; };
  std::ofstream(path, std::ios::binary) << "RIFF" << u32(36 + bytes) << "WAVEfmt " << u32(16) << u16(1) << u16(1)
                                        << u32(rate) << u32(2 * rate) << u16(2) << u16(16) << "data" << u32(bytes)
                                        << std::string(bytes, '\0');
}

// The frames feed the sound (the built-in tone, or --audio's file) to a
// plug-in's FFT buffer parameter and say so; a failure's repeat command
// keeps the file.
TEST(ValidateToolTest, TheFramesFeedSoundToFftBufferParameters) {
  char folder[] = "/tmp/kiv_validate_audio_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string wav = std::string(folder) + "/quiet.wav";
  WriteSilentWav(wav, 2205);
  struct Case {
    std::string fixture;
    std::vector<std::string> audio;
    int exitCode;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"fft_bars",
       {},
       0,
       "; sound: the built-in test tone (1 kHz sine at half of full scale, 44100 Hz) to FFT (16 elements)"},
      {"fft_bars", {"--audio", wav}, 0, "; sound: " + wav + " (22050 Hz, 1 channel, 0.10 s) to FFT (16 elements)"},
      {"raises_gl_error", {"--audio", wav}, 1, "--only frames.random-parameters --audio " + wav},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::vector<std::string> arguments = {Fixture(c.fixture), "--level", "1", "--only", "frames.random-parameters"};
    arguments.insert(arguments.end(), c.audio.begin(), c.audio.end());
    const ToolOutput result = Validate(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out;
    EXPECT_NE(result.out.find(c.expected), std::string::npos) << result.out;
  }
  std::remove(wav.c_str());
  rmdir(folder);
}

// One check as the process of its own that the validator starts where it
// cannot fork (Windows), run here the same way: its report comes on standard
// output line by line, each step written before the call it names, so that a
// crash leaves the call that crashed as the last line.
TEST(ValidateToolTest, OneCheckRunsAsAProcessOfItsOwnAndReportsAsItGoes) {
  const auto run = [](const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"validate-check"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    char path[] = "/tmp/kiv_validate_check_XXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    ffglhost::ProcessOptions options;
    options.stdoutFile = path;
    options.stderrFile = "/dev/null";
    ToolOutput result;
    result.exitCode = ffglhost::RunProcess(kivtest::BuildPath("KIV_FFGLHOST"), all, options);
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    result.out = text.str();
    std::remove(path);
    return result;
  };
  const ToolOutput passes = run({"library.info", Fixture("passthrough"), "--level", "1", "--seed", "1"});
  EXPECT_EQ(passes.exitCode, 0);
  EXPECT_NE(passes.out.find("P\t\"Fixture Pass\" ("), std::string::npos) << passes.out;
  const ToolOutput crashes = run({"hardening.odd-values", Fixture("crashes_on_odd_time"), "--level", "1"});
  EXPECT_NE(crashes.exitCode, 0) << "the crash ends the process (on its signal, or a sanitizer's exit)";
  const size_t last = crashes.out.rfind("S\t");
  ASSERT_NE(last, std::string::npos) << crashes.out;
  EXPECT_EQ(crashes.out.compare(last, 27, "S\tset time (code 20) to nan"), 0) << crashes.out;
  EXPECT_EQ(crashes.out.find('\n', last), crashes.out.size() - 1) << "the call that crashed is the last line";
  EXPECT_EQ(run({"no.such-check", Fixture("passthrough")}).exitCode, 2);
}

// A texture left bound after every frame is seen by every check that draws,
// contract and hardening alike: one line of the summary names them all, and
// each check's line says where it was seen.
TEST(ValidateToolTest, OneFaultIsOneSummaryLineNamingTheChecksThatSawIt) {
  const ToolOutput result = Validate({Fixture("leaves_texture"), "--level", "1", "--only", "lifecycle.viewports",
                                      "--only", "lifecycle.cycles", "--only", "hardening.odd-values"});
  EXPECT_EQ(result.exitCode, 1) << result.out;
  std::vector<std::string> summary;
  for (const std::string& line : Lines(result.out))
    if (line.rfind("  ", 0) == 0 && line.find("GL_TEXTURE_BINDING_2D on unit 3") != std::string::npos)
      summary.push_back(line);
  ASSERT_EQ(summary.size(), 1u) << result.out;
  EXPECT_EQ(summary[0],
            "  1) GL_TEXTURE_BINDING_2D on unit 3 is 2, not 0 [3 checks: lifecycle.viewports, lifecycle.cycles, "
            "hardening.odd-values]")
      << result.out;
  EXPECT_NE(result.out.find("1 distinct fault, each once with the checks that saw it:"), std::string::npos)
      << result.out;
  EXPECT_NE(LineOf(result.out, "lifecycle.cycles").find("in cycle 1: GL_TEXTURE_BINDING_2D on unit 3"),
            std::string::npos)
      << result.out;
}

// A measurement is never judged: when the plug-in cannot be instantiated it
// is not taken, and the report says so and why, with no failure.
TEST(ValidateToolTest, AMeasurementThatCannotBeTakenIsNoFailure) {
  const ToolOutput result = Validate({Fixture("fails_instantiate"), "--level", "1", "--only", "timing"});
  EXPECT_EQ(result.exitCode, 0) << result.out;
  EXPECT_EQ(LineOf(result.out, "timing.frames").rfind("SKIP", 0), 0u) << result.out;
  EXPECT_NE(LineOf(result.out, "timing.frames").find("could not be measured: instantiate (code 18) failed at 640x360"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find("distinct fault"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("reproduce:"), std::string::npos) << result.out;
}

// What the plug-in prints on its standard output and error never lands in
// the report: it is quoted under the check it came in (in the JSON report,
// in the check's "output"), and nothing of it reaches the validator's own
// standard error, where --json's progress lines say PASS, FAIL or SKIP.
TEST(ValidateToolTest, ThePluginsPrintingIsQuotedUnderItsCheck) {
  const ToolOutput text = Validate({Fixture("prints_logs"), "--level", "1", "--only", "lifecycle.cycles"});
  EXPECT_EQ(text.exitCode, 0) << text.out;
  const std::vector<std::string> lines = Lines(text.out);
  size_t check = 0;
  while (check < lines.size() && lines[check].rfind("PASS  lifecycle.cycles", 0) != 0) ++check;
  ASSERT_LT(check + 3, lines.size()) << text.out;
  EXPECT_EQ(lines[check + 1].rfind("      printed by the plug-in (", 0), 0u) << text.out;
  EXPECT_EQ(lines[check + 2], "        | fixture log: program compiled") << text.out;
  EXPECT_EQ(lines[check + 3], "        | fixture warning: no GPU timer") << text.out;
  for (const std::string& line : lines)
    if (line.find("fixture ") != std::string::npos) {
      EXPECT_EQ(line.rfind("        | fixture ", 0), 0u) << line;
    }
  EXPECT_EQ(text.err.find("fixture"), std::string::npos) << text.err;

  const ToolOutput json = Validate({Fixture("prints_logs"), "--level", "1", "--only", "lifecycle.cycles", "--json"});
  EXPECT_EQ(json.out.rfind("{\n", 0), 0u) << json.out;
  EXPECT_NE(json.out.find("\"output\": \"fixture log: program compiled\\nfixture warning: no GPU timer\\n"),
            std::string::npos)
      << json.out;
  EXPECT_EQ(json.err, "PASS lifecycle.cycles\n");
}

TEST(ValidateToolTest, JsonProgressSaysSkipForChecksThatDidNotRun) {
  const ToolOutput result = Validate({Fixture("no_plugmain"), "--level", "1", "--json"});
  EXPECT_EQ(result.exitCode, 1);
  const std::vector<std::string> progress = Lines(result.err);
  ASSERT_GT(progress.size(), 2u) << result.err;
  EXPECT_EQ(progress[0], "FAIL library.load");
  for (size_t i = 1; i < progress.size(); ++i)
    EXPECT_NE(progress[i].find(" (the library did not load)"), std::string::npos) << progress[i];
  EXPECT_EQ(progress[1].rfind("SKIP library.initialise", 0), 0u) << result.err;
}

// A slow plug-in is measured, not stopped: a check sizes its frames from the
// time of its first two, draws fewer when they would not fit in its budget
// (5 s per level), and says so; it passes. (A 3-second frame at the default level
// is the same sizing; its whole run ends in minutes.)
TEST(ValidateToolTest, ASlowPlugInDrawsFewerFramesAndIsNeverTimedOut) {
  setenv("FIXTURE_FRAME_SECONDS", "0.7", 1);
  const ToolOutput result = Validate({Fixture("slow_frames"), "--level", "1", "--only", "frames.random-parameters"});
  unsetenv("FIXTURE_FRAME_SECONDS");
  EXPECT_EQ(result.exitCode, 0) << result.out;
  const std::string line = LineOf(result.out, "frames.random-parameters");
  EXPECT_EQ(line.rfind("PASS", 0), 0u) << line;
  EXPECT_NE(line.find("7 frames of the performer clip"), std::string::npos) << line;
  EXPECT_NE(line.find("; sized for a slow plug-in: 7 of 8 frames (a frame took 0.7"), std::string::npos) << line;
}

TEST(ValidateToolTest, CommandLineMistakesExitWithCodeTwo) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{Fixture("passthrough"), "--level", "0"},
        std::vector<std::string>{Fixture("passthrough"), "--level", "11"},
        std::vector<std::string>{Fixture("passthrough"), "--seed", "-1"},
        std::vector<std::string>{Fixture("passthrough"), "--only", "no.such-check"},
        std::vector<std::string>{}})
    EXPECT_EQ(Validate(arguments).exitCode, 2) << testing::PrintToString(arguments);
}

}  // namespace
