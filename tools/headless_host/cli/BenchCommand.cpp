// ffglhost bench PLUGIN [--size WxH] [--frames N] [--warmup N] [--sizes WxH,...] [--set ...]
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
                        {"strict", false}, {"no-strict", false}});
  BenchOptions options;
  options.plugin = PluginArgument("bench", args.positional());
  args.Size("size", options.size.width, options.size.height);
  args.Integer("frames", 1, 100000, options.frames);
  args.Integer("warmup", 0, 100000, options.warmUp);
  if (const auto sizes = args.Value("sizes")) options.ladder = ParseLadder(*sizes);
  options.sets = args.Values("set");
  options.strict = !args.Has("no-strict");

  const BenchReport report = RunBenchmark(options, [](const BenchSize& size) {
    std::fprintf(stderr, "measuring %dx%d ...\n", size.width, size.height);
  });
  std::printf("%s: %d frames per size after %d warm-up frames; input: the built-in performer clip\n",
              report.pluginName.c_str(), report.frames, report.warmUp);
  std::printf("  %-11s %14s %12s %10s %16s\n", "size", "plug-in ms", "copy ms", "ratio", "plug-in ms/Mpx");
  for (const BenchRow& row : report.rows) {
    const std::string size = std::to_string(row.size.width) + "x" + std::to_string(row.size.height);
    std::printf("%c %-11s %14.3f %12.3f %9.1fx %16.3f\n", row.requested ? '*' : ' ', size.c_str(),
                row.pluginMilliseconds, row.copyMilliseconds, row.ratio(), row.pluginMilliseconds / row.megapixels());
  }
  std::printf("(* --size; ms = milliseconds per frame, glFinish before and after; copy = a plain full-screen copy of "
              "the same input into the same framebuffer; ratio = plug-in / copy)\n");
  return 0;
}

}  // namespace ffglhost::cli
