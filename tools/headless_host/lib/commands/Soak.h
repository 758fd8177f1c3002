// A long run of a plug-in the way a busy host drives it: several render
// threads, each with a GL context of its own, a long-lived instance and
// short-lived ones, random parameter changes and resizes. The process's
// memory (ProcessMemory.h) and the GL objects left alive are sampled as it
// goes; either growing through the second half of the run (the slope of a
// least-squares line through its samples above a tolerance) fails it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ffglhost {

struct SoakOptions {
  std::string plugin;
  double minutes = 2.0;
  uint32_t seed = 1;
  int threads = 2;
  double sampleSeconds = 5.0;
  // Growth allowed through the second half, per minute.
  double memoryToleranceMiB = 4.0;
  double objectTolerance = 1.0;
  // This share of the plug-in's allocations (texture and renderbuffer
  // storage, framebuffer status) fails as a driver out of memory does
  // (GLFaults.h; Linux). A frame may then answer failure; the state, the
  // GL errors and the growth are judged as ever.
  double glFaultShare = 0.0;
};

// Taken while every thread waits at the end of a round, with only its
// long-lived instance alive.
struct SoakSample {
  double seconds = 0.0;      // since the start
  double memoryMiB = 0.0;    // ProcessMemoryMiB()
  long objects = 0;          // GL objects alive in the threads' contexts
  long frames = 0;           // processed so far, all threads
  long instances = 0;        // instantiated so far, all threads
};

struct SoakReport {
  std::string pluginName;
  std::vector<SoakSample> samples;
  double memorySlope = 0.0;  // MiB per minute over the second half
  double objectSlope = 0.0;  // objects per minute over the second half
  int secondHalfSamples = 0;
  // With glFaultShare: the allocations made and failed, and what the plug-in
  // answered to them.
  long allocations = 0, failedAllocations = 0;
  long failedFrames = 0, failedInstantiations = 0;
  bool memoryGrew = false;
  bool objectsGrew = false;
  bool passed() const { return !memoryGrew && !objectsGrew; }
};

// The slope of the least-squares line through (x, y); 0 for fewer than two
// distinct x.
double LeastSquaresSlope(const std::vector<double>& x, const std::vector<double>& y);

// Runs the soak; `progress` is told every sample. Throws HostError when the
// plug-in fails a call, leaves a GL error, or no context can be made.
SoakReport RunSoak(const SoakOptions& options, const std::function<void(const SoakSample&)>& progress);

}  // namespace ffglhost
