#include <cstdio>

#include "Commands.h"

namespace ffglhost::cli {

void PrintUsage() {
  std::fputs(R"(ffglhost: runs an FFGL 2.x effect plug-in without a GPU, headless or in a preview window.

  ffglhost info PLUGIN [--json]          (also: ffglhost --info PLUGIN)
      The plug-in's info and parameter table: index, name, display name,
      type, default, range, option names and values.

  ffglhost render PLUGIN [options]
      --input clip|DIR|GLOB|FILE.png|VIDEO   input (default: clip, the built-in
                                    performer clip; video needs ffmpeg)
      --size WxH                    output size (default: the input's; clip and
                                    video are made at this size, 640x360 if none)
      --texture-size WxH            hardware size of the input texture (padding)
      --fps N                       frame rate of the host clock (default 30)
      --frames N | --seconds S      how many frames (default: the whole input)
      --bpm N                       tempo for the beat info (default 120)
      --set Name=value              a parameter by name, display name or index;
                                    option parameters also by option text
      --out DIR                     output folder (default out/render)
      --no-sheet, --no-preview      skip the contact sheet or the GIF preview
      --no-video                    skip preview.mp4 (H.264, yuv420p, at --fps)
      --wall-clock                  do not set FX_DEMO_CLOCK (KivFX plug-ins then
                                    follow the wall clock, not frame / fps)
      --no-strict                   warn about GL state left behind instead of failing

  ffglhost bench PLUGIN [--size WxH] [--frames N] [--warmup N] [--sizes WxH,...]
                        [--set Name=value ...] [--baseline Name=value ...] [--no-strict]
                        [--passes]
      Milliseconds per frame of the plug-in against a plain full-screen copy,
      at --size (default 1920x1080) and at 640x360, 1280x720, 1920x1080.
      --passes: also the GPU time of each pass group of a KivFX plug-in
      (its pass timer, FX_PASS_TIMES); frames are counted in whole 30s.
      --baseline also measures the plug-in with these values set after the
      --set ones and gives the ratio (e.g. --set Material=Auto --set Debris=1
      --baseline Material=None: what debris costs).

  ffglhost sheet PLUGIN --vary "Name=value,value,..." [options]
      The same moment of the performer clip once per value, labelled, in one
      PNG (e.g. --vary "Material=Solid,Sparks" --set Debris=1).
      --at S                        the moment shown, in seconds (default 2)
      --size WxH                    each picture (default 320x180)
      --columns N                   pictures per row (default 5)
      --fps N, --set Name=value, --wall-clock, --no-strict   as for render
      --out FILE                    the sheet (default out/sheet.png)

  ffglhost preview PLUGIN [--input clip|FILE|FOLDER|/dev/videoN] [--size WxH]
                          [--set Name=value ...] [--fps N] [--bpm N] [--out DIR]
      The plug-in live in a window (needs a display) with a panel: every
      parameter, frame time and fps, pause and step, save PNG (into --out,
      default out/preview), and the render command for the current settings.
      --frames N [--screenshot FILE.png]  draw N frames at 1 / fps apart,
                                    save the window, print a summary, close
                                    (exit 1 when the plug-in or input failed)

  ffglhost validate PLUGIN [--level 1..10] [--seed N] [--only CHECK ...] [--json]
      Named checks of what hosts rely on (library, parameters, lifecycle,
      frames, fuzz, timing), each in a child process; one line per check and
      a summary. --level scales the counts (1 about 10 s, 5 the default,
      10 a long soak); --only runs the named checks or groups; a failure
      prints the command that repeats it. Exit code 0 only when all pass.

  ffglhost soak PLUGIN [--minutes N] [--seed N] [--threads N] [--sample-seconds S]
                       [--memory-tolerance MIB] [--object-tolerance N]
      Runs the plug-in for N minutes (default 2) on --threads render threads
      (default 2), each with a GL context, a long-lived instance and short-
      lived ones, random parameter changes and resizes; samples resident
      memory and the GL objects left alive every S seconds (default 5) and
      fails when either grows through the second half: the slope of a
      least-squares line above MIB MiB per minute (default 4) or N objects
      per minute (default 1). Exit code 1 on growth or a plug-in error.

Exit codes: 0 success, 1 failure (missing file, not a plug-in, plug-in error),
2 a mistake on the command line (unknown option, parameter or option text,
a value that is not a number).
)",
             stdout);
}

}  // namespace ffglhost::cli
