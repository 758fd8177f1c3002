// ffglhost render PLUGIN [--input clip|DIR|GLOB|FILE.png|VIDEO] [--size WxH] ...
#include <algorithm>
#include <cstdio>

#include "Arguments.h"
#include "media/Background.h"
#include "Commands.h"
#include "system/HostError.h"
#include "system/Process.h"
#include "commands/RenderSession.h"
#include "host/EntrySlips.h"

namespace ffglhost::cli {

namespace {

// Upper bound for --frames and, through the fps, for --seconds.
constexpr int kMaxFrames = 1000000;

// One line updated in place on a terminal; a line every few frames otherwise
// (a log file then stays readable). The line is ended however the render
// ends, so the summary or the error starts on a line of its own.
class ProgressLine {
 public:
  // The destructor runs whether Render returns or throws, so an open in-place line is always ended
  // before the summary or the error is printed.
  ~ProgressLine() {
    if (open_) std::fputc('\n', stderr);
  }
  void Show(const RenderProgress& progress) {
    // With no known total (0 or less) the counter shows only the frame, e.g. "frame 12" rather
    // than "frame 12/240".
    const std::string of = progress.total > 0 ? "/" + std::to_string(progress.total) : "";
    if (terminal_) {
      // The carriage return redraws the same line, and the trailing spaces blank what is left of a
      // longer earlier line.
      std::fprintf(stderr, "\rframe %d%s  %.1f ms   ", progress.frame, of.c_str(), progress.milliseconds);
      open_ = true;
    } else if (progress.frame % 10 == 0 || progress.frame == progress.total || progress.frame == 1) {
      std::fprintf(stderr, "frame %d%s  %.1f ms\n", progress.frame, of.c_str(), progress.milliseconds);
    }
    // Flushing makes each update appear at once, even when standard error is buffered.
    std::fflush(stderr);
  }

 private:
  const bool terminal_ = StandardErrorIsTerminal();
  bool open_ = false;
};

}  // namespace

int RunRender(const std::vector<std::string>& arguments) {
  const Arguments args("render", arguments,
                       {{"input", true},
                        {"input2", true},
                        {"audio", true},
                        {"size", true},
                        {"texture-size", true},
                        {"fps", true},
                        {"frames", true},
                        {"seconds", true},
                        {"set", true},
                        {"out", true},
                        {"bpm", true},
                        {"strict", false},
                        {"no-strict", false},
                        {"no-preview", false},
                        {"no-video", false},
                        {"no-sheet", false},
                        {"wall-clock", false},
                        {"overwrite", false},
                        {"background", true},
                        {"slip", true}});
  RenderOptions options;
  options.plugin = PluginArgument("render", args.positional());
  options.source.input = args.Value("input").value_or("clip");
  options.input2 = args.Value("input2").value_or("");
  options.audio = args.Value("audio").value_or("");
  args.Size("size", options.outputWidth, options.outputHeight);
  // The source picture takes the output size; --texture-size is read separately.
  options.source.width = options.outputWidth;
  options.source.height = options.outputHeight;
  args.Size("texture-size", options.textureWidth, options.textureHeight);
  // --fps is read before --seconds, because converting seconds to frames uses it.
  args.Number("fps", 0.0, 1000.0, options.source.fps);
  args.Number("bpm", 0.0, 1000.0, options.bpm);
  // The two are checked for exclusivity before either is parsed, so the conflict is reported even
  // if one value is malformed.
  if (args.Has("frames") && args.Has("seconds")) throw UsageError("render: give --frames or --seconds, not both");
  args.Integer("frames", 1, kMaxFrames, options.frames);
  if (args.Has("seconds")) {
    double seconds = 0;
    // The upper bound keeps the frame count within kMaxFrames, e.g. 40000 s at 25 fps. 2.5 s at 25
    // fps gives 62.5 + 0.5, truncated to 63 frames. A tiny positive time rounds to 0 and is raised
    // to 1.
    args.Number("seconds", 0.0, kMaxFrames / options.source.fps, seconds);
    options.frames = std::max(1, static_cast<int>(seconds * options.source.fps + 0.5));
  }
  options.sets = args.Values("set");
  options.outDir = args.Value("out").value_or("out/render");
  options.strict = !args.Has("no-strict");
  options.preview = !args.Has("no-preview");
  options.video = !args.Has("no-video");
  options.contactSheet = !args.Has("no-sheet");
  options.overwrite = args.Has("overwrite");
  if (const auto background = args.Value("background"))
    if (!ParseColour(*background, options.background))
      throw UsageError("--background \"" + *background +
                       "\" is not a colour; give black, white, grey, #RRGGBB or R,G,B (0..255)");
  // Each --slip may hold a comma list. Because the loop runs while start is at most the length,
  // "a,,b" gives "a", "", "b", and "a," gives "a" and "".
  for (const std::string& value : args.Values("slip"))
    for (size_t start = 0; start <= value.size();) {
      const size_t comma = std::min(value.find(',', start), value.size());
      options.slips.push_back(value.substr(start, comma - start));
      start = comma + 1;
    }
  try {
    // Checking the names here turns an unknown slip into a usage error (exit 2) before any
    // rendering, instead of a HostError (exit 1).
    SlipsNamed(options.slips);
  } catch (const HostError& error) {
    throw UsageError(std::string("--slip: ") + error.what());
  }
  options.warn = [](const std::string& warning) { std::fprintf(stderr, "warning: %s\n", warning.c_str()); };
  // KivFX plug-ins then follow the host time (frame / fps) instead of the
  // wall clock, so an offline render looks as it would live at that rate.
  if (!args.Has("wall-clock")) SetEnvironmentVariable("FX_DEMO_CLOCK", "1");

  RenderSummary summary;
  {
    // The scope ends ProgressLine before the summary is printed, so its destructor closes an
    // in-place line first.
    ProgressLine progress;
    summary = Render(options, [&progress](const RenderProgress& p) { progress.Show(p); });
  }
  std::printf("Rendered %d frame%s (%dx%d, %g fps) of %s through %s.\n", summary.frames,
              summary.frames == 1 ? "" : "s", summary.width, summary.height, options.source.fps,
              summary.inputDescription.c_str(), summary.pluginName.c_str());
  std::printf("Frames: %s .. %s\n", summary.firstFrame.c_str(), summary.lastFrame.c_str());
  if (!summary.contactSheet.empty()) std::printf("Contact sheet: %s\n", summary.contactSheet.c_str());
  if (!summary.preview.empty()) std::printf("Preview: %s\n", summary.preview.c_str());
  if (!summary.video.empty()) std::printf("Video: %s\n", summary.video.c_str());
  std::printf("Plug-in process call: %.2f ms per frame on average (glFinish before and after).\n",
              summary.meanProcessMilliseconds);
  // Notes go to standard error after the summary, so standard output keeps only the result lines.
  for (const std::string& note : summary.notes) std::fprintf(stderr, "note: %s\n", note.c_str());
  return 0;
}

}  // namespace ffglhost::cli
