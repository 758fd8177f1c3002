/*
 * Prints the tool's help in three forms: the full listing of every command, one command's help, or
 * a short usage line on stderr. The help texts sit in one constant table of command and text
 * pairs. PrintUsage and PrintCommandHelp both walk that table in order and pass each entry through
 * PrintHelpText, which adds a note under a command that this build lacks. The full listing and a
 * single command's help both end with the exit-code table on stdout. The short usage and the error
 * messages in main name the commands from one shared list string.
 */
#include <cstdio>
#include <string>

#include "Commands.h"
#include "system/HostError.h"

namespace ffglhost::cli {

namespace {

// One entry of the help table: the word matched exactly against the command line, and its raw help
// text, already indented and ending in a newline.
struct CommandHelp {
  const char* command;
  const char* text;
};

constexpr const char* kIntroduction =
    "ffglhost: runs an FFGL 2.x effect plug-in without a GPU, headless or in a preview window.\n";

// PrintUsage prints the entries in this order. A command with no entry here gets no help of its
// own: PrintCommandHelp returns false for it, so "help COMMAND" in main ends in a usage error.
constexpr CommandHelp kCommands[] = {
    {"info", R"(  ffglhost info PLUGIN [--json]          (also: ffglhost --info PLUGIN)
      The plug-in's info and parameter table: index, name, display name,
      type, default, range, option names and values, and a hint where a
      parameter depends on another.
)"},
    {"render", R"(  ffglhost render PLUGIN [options]
      --input clip|DIR|GLOB|FILE.png|VIDEO   input (default: clip, the built-in
                                    performer clip; video needs ffmpeg)
      --size WxH                    output size (default: the input's; clip and
                                    video are made at this size, 640x360 if none)
      --input2 SOURCE               a mixer's second input (same kinds; default:
                                    a built-in pattern); a source gets no input
      --texture-size WxH            hardware size of the input texture (padding)
      --audio FILE.wav              sound for FFT buffer parameters: each frame
                                    their elements get the spectrum at its time
                                    (default: a built-in 1 kHz test tone)
      --fps N                       frame rate of the host clock (default 30)
      --frames N | --seconds S      how many frames (default: the whole input)
      --bpm N                       tempo for the beat info (default 120)
      --set Name=value              a parameter by name, display name or index;
                                    option parameters also by option text
      -o, --out DIR                 output folder (default out/render); it must
                                    not hold frames or files of an earlier render
                                    and must lie outside the input folder
      --overwrite                   replace the files of an earlier render that
                                    this render writes (nothing is ever deleted)
      --no-sheet, --no-preview      skip the contact sheet or the GIF preview
      --no-video                    skip preview.mp4 (H.264, yuv420p, at --fps)
      --background COLOUR           under the GIF and the video: black (default),
                                    white, grey, #RRGGBB or R,G,B; the PNG frames
                                    keep their transparency
      --wall-clock                  do not set FX_DEMO_CLOCK (KivFX plug-ins then
                                    follow the wall clock, not frame / fps)
      --slip ITEM[,ITEM...]|all     enter every process call with these items of
                                    the GL state as a careless host leaves them
                                    (e.g. cull-face, unpack-buffer, input-filter;
                                    the items of validate's hardening.entry-state),
                                    to see what the slip does to the picture
      --no-strict                   warn about GL state left behind instead of failing
)"},
    {"bench", R"(  ffglhost bench PLUGIN [--size WxH] [--frames N] [--warmup N] [--sizes WxH,...]
                        [--set Name=value ...] [--baseline Name=value ...] [--no-strict]
                        [--passes] [--input2 SOURCE]
      Milliseconds per frame of the plug-in against a plain full-screen copy,
      at --size (default 1920x1080) and at 640x360, 1280x720, 1920x1080.
      --input2 SOURCE: a mixer's second input (default: a built-in pattern).
      --passes: also the GPU time of each pass group of a KivFX plug-in
      (its pass timer, FX_PASS_TIMES); frames are counted in whole 30s.
      --baseline also measures the plug-in with these values set after the
      --set ones and gives the ratio (e.g. --set Material=Auto --set Debris=1
      --baseline Material=None: what debris costs).
)"},
    {"sheet", R"(  ffglhost sheet PLUGIN --vary "Name=value,value,..." [options]
      The same moment of the input once per value, each labelled with the
      parameter and its value, in one PNG (e.g. --vary "Material=Solid,Sparks"
      --set Debris=1).
      --input clip|DIR|GLOB|FILE.png|VIDEO   as for render (default: clip)
      --at S                        the moment shown, in seconds (default 2)
      --size WxH                    each picture (default 480x270)
      --columns N                   pictures per row (default 5)
      --fps N, --set Name=value, --wall-clock, --no-strict   as for render
      -o, --out FILE.png            the sheet (default out/sheet.png); an
                                    existing file only with --overwrite
)"},
    {"preview", R"(  ffglhost preview PLUGIN [--input clip|FILE|FOLDER|/dev/videoN] [--size WxH]
                          [--set Name=value ...] [--fps N] [--bpm N] [--out DIR]
      The plug-in live in a window (needs a display) with a panel: every
      parameter, frame time and fps, pause and step, save PNG (a new file in
      --out, default out/preview), and the render command for the current
      settings. Space pauses, the right arrow steps, Esc quits.
      --frames N [--screenshot FILE.png] [--overwrite]   draw N frames at
                                    1 / fps apart, save the window, print a
                                    summary, close (exit 1 when the plug-in or
                                    input failed or GL state was left behind)
      --audio FILE.wav              as for render
)"},
    {"validate", R"(  ffglhost validate PLUGIN [--level 1..10] [--seed N] [--only CHECK ...] [--strict] [--json]
                          [--junit FILE.xml [--overwrite]] [--audio FILE.wav]
      Named checks, each in a child process (on Windows this executable
      started again for one check); one line per check and a summary. The host contract (library, parameters, lifecycle, frames,
      calls: what hosts do and rely on) decides the exit code; hardening
      (calls no host makes: unknown instances, indices past the end, NaN
      values, null records, lying texture records) is reported apart and
      decides it only with --strict; timing is reported, never judged.
      --level scales the counts (1 about 10 s, 5 the default, 10 a long
      soak); --only runs the named checks, groups (lifecycle, hardening) or
      kinds (contract); a failure prints the command that repeats it.
      --junit writes JUnit XML for a CI (one test case per check); an
      existing file is replaced only with --overwrite.
      --audio FILE.wav: the sound fed to FFT buffer parameters in the frames
      (default: the built-in 1 kHz test tone).
      hardening.gl-faults needs Linux: elsewhere it is reported as not
      available on this platform (skipped, never judged).
)"},
    {"soak", R"(  ffglhost soak PLUGIN [--minutes N] [--seed N] [--threads N] [--sample-seconds S]
                       [--memory-tolerance MIB] [--object-tolerance N] [--gl-faults SHARE]
      Runs the plug-in for N minutes (default 2) on --threads render threads
      (default 2), each with a GL context, a long-lived instance and short-
      lived ones, random parameter changes and resizes; samples the memory
      of the process (resident on Linux, committed private memory on
      Windows) and the GL objects left alive every S seconds (default 5) and
      fails when either grows through the second half: the slope of a
      least-squares line above MIB MiB per minute (default 4) or N objects
      per minute (default 1). Exit code 1 on growth or a plug-in error.
      --gl-faults: this share (0..1) of the plug-in's allocations (texture
      and renderbuffer storage, framebuffer status) fails as a driver out of
      video memory does (Linux only; elsewhere it exits with 69); frames
      may then answer failure, but a GL error or state left behind is
      still an error.
)"},
};

// The exit-code numbers here are plain text, not the kExit constants. Changing a constant does not
// change what this table tells the user.
constexpr const char* kExitCodes = R"(Exit codes: 0 success, 1 failure (missing file, not a plug-in, plug-in error,
a failed check, an output that would replace files), 2 a mistake on the
command line (unknown option, parameter or option text, a value that is not a
number), 69 a command or option this build does not have (see its help).
)";

// Used both by the short usage and by CommandList, which main puts into its unknown-command and
// no-help errors. A new command has to be added here as well as to kCommands.
constexpr const char* kCommandList = "info, render, bench, sheet, preview, validate or soak";

// A command's help, and under it why this build does not have it.
void PrintHelpText(const CommandHelp& help) {
  // fputs adds no newline, so each text has to carry its own trailing newline.
  std::fputs(help.text, stdout);
  // Only "preview" is asked whether it is in this build. PreviewNotInThisBuild gives the reason as
  // text, or null when preview is present. The std::string wrapper makes the comparison by
  // content, not by pointer.
  const char* missing = std::string(help.command) == "preview" ? PreviewNotInThisBuild() : nullptr;
  // The note names the same exit code that main returns when a NotInThisBuild error is caught.
  if (missing) std::printf("      Not in this build (exit code %d): %s.\n", kExitNotInThisBuild, missing);
}

}  // namespace

// Writes to stdout the introduction, each command's help after a blank line, then the help and
// version lines, then the exit codes.
void PrintUsage() {
  std::fputs(kIntroduction, stdout);
  for (const CommandHelp& help : kCommands) {
    std::fputs("\n", stdout);
    PrintHelpText(help);
  }
  std::fputs("\n  ffglhost help [COMMAND], ffglhost COMMAND --help   this help, or one command's\n", stdout);
  std::fputs("  ffglhost --version                     prints \"ffglhost\" and the version\n\n", stdout);
  std::fputs(kExitCodes, stdout);
}

// Finds the command by exact, case-sensitive match. On false, main falls back to the full usage
// for "--help" and "-h", and to a usage error for "help X".
bool PrintCommandHelp(const std::string& command) {
  for (const CommandHelp& help : kCommands)
    if (command == help.command) {
      PrintHelpText(help);
      std::fputs("\n", stdout);
      std::fputs(kExitCodes, stdout);
      return true;
    }
  return false;
}

// Goes to stderr because main shows it for an empty command line and then returns 2.
void PrintShortUsage() {
  std::fprintf(stderr,
               "usage: ffglhost COMMAND PLUGIN [options]   (COMMAND: %s)\n"
               "       ffglhost help [COMMAND]             the options of every command, or of one\n",
               kCommandList);
}

// Gives error messages the same command list that the short usage shows.
const char* CommandList() { return kCommandList; }

}  // namespace ffglhost::cli
