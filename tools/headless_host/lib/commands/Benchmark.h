// `ffglhost bench`: milliseconds per frame of the plug-in's process call
// against a plain full-screen copy of the same input into the same host
// framebuffer, at the requested size and at a ladder of sizes so that the
// growth with the pixel count shows.
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ffglhost {

struct BenchSize {
  int width = 0, height = 0;
};

struct BenchOptions {
  std::string plugin;
  BenchSize size{1920, 1080};
  std::vector<BenchSize> ladder{{640, 360}, {1280, 720}, {1920, 1080}};
  int frames = 20;  // counted frames per size
  int warmUp = 3;   // frames before counting (programs compile, targets appear)
  double fps = 30.0;
  double bpm = 120.0;
  std::vector<std::string> sets;
  // When given, each size is also measured with these set after `sets` (e.g.
  // "Material=None" to weigh debris against the same frame without it).
  std::vector<std::string> baselineSets;
  bool strict = true;
  // A mixer's second input (its first picture, at each size for the clip or
  // a video); empty: the built-in pattern. Sources get no input.
  std::string input2;
  // Runs a KivFX plug-in with its pass timer on (FX_PASS_TIMES) and reports
  // the GPU time of each pass group. The timer prints every 30 frames, so the
  // counted frames become whole multiples of 30, after extra warm-up frames
  // that line them up with the timer's count.
  bool passes = false;
};

// The pass groups of a KivFX frame, in the order the pass timer prints them.
constexpr std::array<const char*, 8> kPassGroups = {"stab", "fields", "hist", "pre", "state", "main", "blit", "debris"};
using PassTimes = std::array<double, kPassGroups.size()>;  // ms per frame

struct BenchRow {
  BenchSize size;
  bool requested = false;  // the --size row
  double pluginMilliseconds = 0.0;
  double copyMilliseconds = 0.0;
  double baselineMilliseconds = 0.0;  // 0 when no baseline was asked for
  double baselineRatio() const { return baselineMilliseconds > 0 ? pluginMilliseconds / baselineMilliseconds : 0.0; }
  int frames = 0;                      // counted frames
  std::optional<PassTimes> passTimes;  // with --passes, when the plug-in printed them
  double ratio() const { return copyMilliseconds > 0 ? pluginMilliseconds / copyMilliseconds : 0.0; }
  double megapixels() const { return size.width * static_cast<double>(size.height) / 1e6; }
};

// What starting the plug-in costs, in ms (CPU clock, glFinish around each call):
// the first instance of the process (its programs are compiled then) and a
// second one made while the first lives (a shared program cache makes it
// cheap), each with its first frame (a software renderer builds its shader
// code at the first draw).
struct BenchStartup {
  double firstInstance = 0.0, firstFrame = 0.0;
  double secondInstance = 0.0, secondFrame = 0.0;
};

struct BenchReport {
  std::string pluginName;
  int frames = 0, warmUp = 0;
  BenchStartup startup;  // at the smallest size
  std::vector<BenchRow> rows;  // every distinct size, smallest first
};

// The numbers of a pass timer line ("passes ms: stab 0.120 fields 2.000 ...
// debris 0.000"), or nothing when `line` is not one.
std::optional<PassTimes> ParsePassTimes(const std::string& line);

// Throws UsageError for --set mistakes and HostError for everything else.
// `progress` hears each size as it starts.
BenchReport RunBenchmark(const BenchOptions& options, const std::function<void(const BenchSize&)>& progress = {});

}  // namespace ffglhost
