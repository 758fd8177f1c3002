// ffglhost bench PLUGIN [--size WxH] [--frames N] [--warmup N] [--sizes WxH,...] [--set ...] [--baseline ...]
#include <cstdio>
#include <sstream>

#include "Arguments.h"
#include "Benchmark.h"
#include "Commands.h"
#include "HostError.h"
#include "TextParsing.h"

namespace ffglhost::cli {

namespace {

std::vector<BenchSize> ParseLadder(const std::string& text) {
  std::vector<BenchSize> ladder;
  std::stringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    BenchSize size;
    if (!ParseSize(Trim(item), size.width, size.height))
      throw UsageError("--sizes \"" + text + "\": \"" + item + "\" is not a size; give e.g. --sizes 640x360,1280x720");
    ladder.push_back(size);
  }
  return ladder;
}

}  // namespace

int RunBench(const std::vector<std::string>& arguments) {
  const Arguments args("bench", arguments,
                       {{"size", true}, {"frames", true}, {"warmup", true}, {"sizes", true}, {"set", true},
                        {"baseline", true}, {"strict", false}, {"no-strict", false}});
  BenchOptions options;
  options.plugin = PluginArgument("bench", args.positional());
  args.Size("size", options.size.width, options.size.height);
  args.Integer("frames", 1, 100000, options.frames);
  args.Integer("warmup", 0, 100000, options.warmUp);
  if (const auto sizes = args.Value("sizes")) options.ladder = ParseLadder(*sizes);
  options.sets = args.Values("set");
  options.baselineSets = args.Values("baseline");
  options.strict = !args.Has("no-strict");

  const BenchReport report = RunBenchmark(options, [](const BenchSize& size) {
    std::fprintf(stderr, "measuring %dx%d ...\n", size.width, size.height);
  });
  std::printf("%s: %d frames per size after %d warm-up frames; input: the built-in performer clip\n",
              report.pluginName.c_str(), report.frames, report.warmUp);
  const bool baseline = !options.baselineSets.empty();
  std::printf("  %-11s %14s %12s %10s %16s", "size", "plug-in ms", "copy ms", "ratio", "plug-in ms/Mpx");
  if (baseline) std::printf(" %13s %12s", "baseline ms", "vs baseline");
  std::printf("\n");
  for (const BenchRow& row : report.rows) {
    const std::string size = std::to_string(row.size.width) + "x" + std::to_string(row.size.height);
    std::printf("%c %-11s %14.3f %12.3f %9.1fx %16.3f", row.requested ? '*' : ' ', size.c_str(),
                row.pluginMilliseconds, row.copyMilliseconds, row.ratio(), row.pluginMilliseconds / row.megapixels());
    if (baseline) std::printf(" %13.3f %11.2fx", row.baselineMilliseconds, row.baselineRatio());
    std::printf("\n");
  }
  std::printf("(* --size; ms = milliseconds per frame, glFinish before and after; copy = a plain full-screen copy of "
              "the same input into the same framebuffer; ratio = plug-in / copy%s)\n",
              baseline ? "; baseline = the plug-in with the --baseline values set as well, vs baseline = plug-in / "
                         "baseline"
                       : "");
  return 0;
}

}  // namespace ffglhost::cli
