// ffglhost preview PLUGIN [--input clip|FILE|FOLDER|/dev/videoN] [--size WxH] [--set Name=value] ...
#include "Arguments.h"
#include "Commands.h"
#include "system/HostError.h"
#include "PreviewSession.h"

namespace ffglhost::cli {

// Null here means there is no reason to give: in this build the preview command runs, and
// RunPreview below parses its options.
const char* PreviewNotInThisBuild() { return nullptr; }

int RunPreview(const std::vector<std::string>& arguments) {
  // Each option is paired with whether it takes a value; --overwrite is the one entry marked false
  // and is read only with Has.
  const Arguments args("preview", arguments,
                       {{"input", true},
                        {"size", true},
                        {"fps", true},
                        {"bpm", true},
                        {"audio", true},
                        {"set", true},
                        {"out", true},
                        {"frames", true},
                        {"screenshot", true},
                        {"overwrite", false}});
  preview::PreviewOptions options;
  options.plugin = PluginArgument("preview", args.positional());
  options.source.input = args.Value("input").value_or("clip");
  args.Size("size", options.source.width, options.source.height);
  args.Number("fps", 0.0, 1000.0, options.source.fps);
  args.Number("bpm", 0.0, 1000.0, options.bpm);
  options.audio = args.Value("audio").value_or("");
  options.sets = args.Values("set");
  options.outDir = args.Value("out").value_or(options.outDir);
  args.Integer("frames", 1, 1000000, options.frames);
  options.screenshot = args.Value("screenshot").value_or("");
  options.overwrite = args.Has("overwrite");
  // Frames of 0 means an interactive run, which has no fixed frame after which to take the
  // screenshot, so this pairing is refused as a usage error before anything is loaded.
  if (!options.screenshot.empty() && options.frames == 0)
    throw UsageError("preview: --screenshot needs --frames N (the screenshot is taken after N frames)");
  return preview::RunPreviewSession(options);
}

}  // namespace ffglhost::cli
