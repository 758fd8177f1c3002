// ffglhost bench PLUGIN [--size WxH] [--frames N] [--warmup N] [--sizes WxH,...] [--set ...] [--baseline ...]
// [--passes]
#include <cstdio>
#include <sstream>

#include "Arguments.h"
#include "commands/Benchmark.h"
#include "Commands.h"
#include "system/HostError.h"
#include "system/TextParsing.h"

namespace ffglhost::cli {

namespace {

// Splits --sizes on commas, in order, and trims each item before parsing it. The first item that
// is not a size throws, naming both the whole text and that item.
std::vector<BenchSize> ParseLadder(const std::string& text) {
  std::vector<BenchSize> ladder;
  std::stringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    BenchSize size;
    if (!ParseSize(Trim(item), size.width, size.height))
      throw UsageError("--sizes \"" + text + "\": \"" + item + "\" is not a size; give sizes from 1x1 to " +
                       std::to_string(kMaxSide) + "x" + std::to_string(kMaxSide) + ", e.g. --sizes 640x360,1280x720");
    ladder.push_back(size);
  }
  return ladder;
}

std::string SizeText(const BenchSize& size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

// One row per pass group, one column per size: GPU ms per frame and the
// group's share of the frame (the sum of the groups).
void PrintPassTimes(const BenchReport& report) {
  std::printf("\nWhere the GPU time goes: ms per frame of each pass group (the plug-in's pass timer) and its share\n");
  std::printf("  %-8s", "group");
  for (const BenchRow& row : report.rows)
    std::printf(" %17s", ((row.requested ? "* " : "") + SizeText(row.size)).c_str());
  std::printf("\n");
  // A column's total is the sum of its groups' times and is recomputed for each cell. A row
  // without pass times sums to 0.
  const auto total = [](const BenchRow& row) {
    double sum = 0.0;
    if (row.passTimes)
      for (double group : *row.passTimes) sum += group;
    return sum;
  };
  // The loop runs one past the last group to print a final "frame" row. That row holds each
  // column's total, so its share is 100% whenever the total is positive.
  for (size_t group = 0; group <= kPassGroups.size(); ++group) {
    const bool frame = group == kPassGroups.size();
    std::printf("  %-8s", frame ? "frame" : kPassGroups[group]);
    for (const BenchRow& row : report.rows) {
      if (!row.passTimes) {
        std::printf(" %17s", "-");
        continue;
      }
      const double ms = frame ? total(row) : (*row.passTimes)[group];
      // Shares divide by the column total: groups of 1.5 and 0.5 ms show 75% and 25%. A zero total
      // prints 0% rather than dividing by zero.
      const double share = total(row) > 0.0 ? 100.0 * ms / total(row) : 0.0;
      std::printf(" %11.3f %4.0f%%", ms, share);
    }
    std::printf("\n");
  }
  std::printf("(GL_TIME_ELAPSED per group, averaged over the counted frames; a group lasts until the next begins)\n");
}

}  // namespace

int RunBench(const std::vector<std::string>& arguments) {
  const Arguments args("bench", arguments,
                       {{"size", true},
                        {"frames", true},
                        {"warmup", true},
                        {"sizes", true},
                        {"set", true},
                        {"baseline", true},
                        {"strict", false},
                        {"no-strict", false},
                        {"passes", false},
                        {"input2", true}});
  // Every option is parsed and checked before RunBenchmark, so a usage error costs no GPU work.
  // Options that were not given keep the BenchOptions defaults.
  BenchOptions options;
  options.plugin = PluginArgument("bench", args.positional());
  args.Size("size", options.size.width, options.size.height);
  args.Integer("frames", 1, 100000, options.frames);
  args.Integer("warmup", 0, 100000, options.warmUp);
  if (const auto sizes = args.Value("sizes")) options.ladder = ParseLadder(*sizes);
  options.sets = args.Values("set");
  options.baselineSets = args.Values("baseline");
  // --strict is accepted but has no effect; strict mode is the default, and only --no-strict turns
  // it off.
  options.strict = !args.Has("no-strict");
  options.passes = args.Has("passes");
  options.input2 = args.Value("input2").value_or("");

  // The callback announces each size on standard error, which keeps standard output to the table.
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
    const std::string size = SizeText(row.size);
    // The last column divides the per-frame time by the size's megapixels. For example, 2.0 ms at
    // 1280x720 (0.9216 Mpx) prints about 2.170.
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
  const BenchStartup& startup = report.startup;
  // Start-up times are labelled with the size of the first row.
  std::printf("Start-up at %s: first instance %.1f ms + first frame %.1f ms; second instance %.1f ms + first frame "
              "%.1f ms\n",
              SizeText(report.rows.front().size).c_str(), startup.firstInstance, startup.firstFrame,
              startup.secondInstance, startup.secondFrame);
  // Without --passes the command succeeds once the tables are printed.
  if (!options.passes) return 0;
  bool any = false;
  for (const BenchRow& row : report.rows) any = any || row.passTimes.has_value();
  // If no row carries pass times, the command exits with 1 rather than print a table of dashes.
  if (!any) {
    std::fprintf(stderr,
                 "bench --passes: the plug-in printed no pass times; only KivFX plug-ins have the pass timer "
                 "(FX_PASS_TIMES)\n");
    return 1;
  }
  PrintPassTimes(report);
  return 0;
}

}  // namespace ffglhost::cli
