// ffglhost sheet PLUGIN --vary "Name=a,b,..." [--at S] [--size WxH] [--columns N] [--set ...] [--out FILE]
#include <cstdio>

#include "Arguments.h"
#include "Commands.h"
#include "system/HostError.h"
#include "system/Process.h"
#include "commands/VariationSheet.h"

namespace ffglhost::cli {

int RunSheet(const std::vector<std::string>& arguments) {
  const Arguments args("sheet", arguments,
                       {{"vary", true}, {"at", true}, {"size", true}, {"columns", true}, {"fps", true},
                        {"set", true}, {"out", true}, {"strict", false}, {"no-strict", false}, {"wall-clock", false},
                        {"overwrite", false}, {"input", true}});
  SheetOptions options;
  options.plugin = PluginArgument("sheet", args.positional());
  const auto vary = args.Value("vary");
  // --vary is required; there is no default parameter to vary.
  if (!vary) throw UsageError("sheet: give the parameter to vary, e.g. --vary \"Material=Solid,Sparks\"");
  options.vary = *vary;
  // Options that were not given keep the SheetOptions defaults, which are read back through
  // value_or.
  options.input = args.Value("input").value_or(options.input);
  args.Size("size", options.width, options.height);
  // A minimum of -1e-9 lets "--at 0" through Number's exclusive lower bound while still rejecting
  // negative times.
  args.Number("at", -1e-9, 3600.0, options.seconds);
  args.Number("fps", 0.0, 1000.0, options.fps);
  args.Integer("columns", 1, 100, options.columns);
  options.sets = args.Values("set");
  options.out = args.Value("out").value_or(options.out);
  options.strict = !args.Has("no-strict");
  options.overwrite = args.Has("overwrite");
  // As in render, this makes KivFX plug-ins follow the host time unless --wall-clock is given.
  if (!args.Has("wall-clock")) SetEnvironmentVariable("FX_DEMO_CLOCK", "1");

  // Per-picture progress goes to standard error; the one summary line goes to standard output.
  const SheetSummary summary = RenderVariationSheet(options, [](int index, int count, const std::string& label) {
    std::fprintf(stderr, "picture %d/%d: %s ...\n", index, count, label.c_str());
  });
  std::printf("Sheet of %d pictures (%d frames each, up to %g s) through %s: %s (%dx%d)\n", summary.pictures,
              summary.framesEach, options.seconds, summary.pluginName.c_str(), summary.path.c_str(), summary.width,
              summary.height);
  return 0;
}

}  // namespace ffglhost::cli
