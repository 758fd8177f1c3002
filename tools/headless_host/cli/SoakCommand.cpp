// ffglhost soak PLUGIN [--minutes N] [--seed N] [--threads N] [--sample-seconds S]
//                      [--memory-tolerance MIB] [--object-tolerance N] [--gl-faults SHARE]
#include <cstdio>
#include <string>

#include "Arguments.h"
#include "Commands.h"
#include "system/HostError.h"
#include "system/ProcessMemory.h"
#include "commands/Soak.h"

namespace ffglhost::cli {

namespace {

// Formats seconds as minutes:seconds, dropping the fraction: 125.9 gives "2:05" and 3600 gives
// "60:00".
std::string Clock(double seconds) {
  const long whole = static_cast<long>(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

}  // namespace

int RunSoak(const std::vector<std::string>& arguments) {
  const Arguments args("soak", arguments,
                       {{"minutes", true},
                        {"seed", true},
                        {"threads", true},
                        {"sample-seconds", true},
                        {"memory-tolerance", true},
                        {"object-tolerance", true},
                        {"gl-faults", true}});
  SoakOptions options;
  options.plugin = PluginArgument("soak", args.positional());
  // The run lasts above 0 and at most one day of minutes.
  args.Number("minutes", 0.0, 24.0 * 60.0, options.minutes);
  // The seed passes through an int so that Integer can bound it to 0..2147483647. The default is
  // shown through the same int.
  int seed = static_cast<int>(options.seed);
  args.Integer("seed", 0, 2147483647L, seed);
  options.seed = static_cast<uint32_t>(seed);
  // From one to eight render threads, each with its own GL context according to the start line.
  args.Integer("threads", 1, 8, options.threads);
  args.Number("sample-seconds", 0.0, 600.0, options.sampleSeconds);
  args.Number("memory-tolerance", 0.0, 1e6, options.memoryToleranceMiB);
  args.Number("object-tolerance", 0.0, 1e6, options.objectTolerance);
  args.Number("gl-faults", 0.0, 1.0, options.glFaultShare);

  std::fprintf(stderr, "soak: %s for %s with %d render threads (own GL context each), a sample every %g s\n",
               options.plugin.c_str(), Clock(options.minutes * 60.0).c_str(), options.threads,
               options.sampleSeconds);
  // The planned length is captured by the sample callback, so each line shows elapsed time against
  // total time.
  const double total = options.minutes * 60.0;
  const SoakReport report = RunSoak(options, [total](const SoakSample& sample) {
    std::fprintf(stderr, "soak: %s / %s  frames %ld  instances %ld  %s %.1f MiB  GL objects %ld\n",
                 Clock(sample.seconds).c_str(), Clock(total).c_str(), sample.frames, sample.instances,
                 ProcessMemoryName(), sample.memoryMiB, sample.objects);
  });

  // The summary compares the first and last samples and takes the frame and instance counts from
  // the last one.
  const SoakSample& first = report.samples.front();
  const SoakSample& last = report.samples.back();
  std::printf("%s: %s soak, %d render threads, seed %u: %ld frames, %ld instances, %zu samples\n",
              report.pluginName.c_str(), Clock(last.seconds).c_str(), options.threads, options.seed, last.frames,
              last.instances, report.samples.size());
  std::printf("  %-15s  %8.1f MiB at %s  %8.1f MiB at %s  slope %+8.3f MiB/min (tolerance %.3f)  %s\n",
              ProcessMemoryName(), first.memoryMiB, Clock(first.seconds).c_str(), last.memoryMiB,
              Clock(last.seconds).c_str(), report.memorySlope, options.memoryToleranceMiB,
              report.memoryGrew ? "GROWS" : "ok");
  std::printf("  GL objects       %8ld     at %s  %8ld     at %s  slope %+8.3f /min     (tolerance %.3f)  %s\n",
              first.objects, Clock(first.seconds).c_str(), last.objects, Clock(last.seconds).c_str(),
              report.objectSlope, options.objectTolerance, report.objectsGrew ? "GROWS" : "ok");
  std::printf("(slopes: least-squares lines through the %d samples of the second half; each sample taken while every "
              "render thread waits between rounds with only its long-lived instance alive)\n",
              report.secondHalfSamples);
  // The fault line is printed only when --gl-faults asked for a positive share of allocations to
  // fail.
  if (options.glFaultShare > 0.0)
    std::printf(
        "  GL faults        %ld of %ld allocations failed (share %g): %ld frames answered failure, %ld "
        "instantiations were refused and tried again\n",
        report.failedAllocations, report.allocations, options.glFaultShare, report.failedFrames,
        report.failedInstantiations);
  // Growth in either quantity fails the soak with exit 1. The message gives the seed so the same
  // run can be repeated.
  if (!report.passed()) {
    const std::string memory = ProcessMemoryName();
    // The chained conditional names both quantities, memory alone, or otherwise the GL object
    // count.
    std::fprintf(stderr, "soak: %s grows through the second half; rerun with --seed %u to repeat\n",
                 (report.memoryGrew && report.objectsGrew ? memory + " and the GL object count"
                  : report.memoryGrew                     ? memory
                                                          : std::string("the GL object count"))
                     .c_str(),
                 options.seed);
    return 1;
  }
  return 0;
}

}  // namespace ffglhost::cli
