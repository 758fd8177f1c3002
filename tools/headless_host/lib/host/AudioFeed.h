// Sound for the FFT buffer parameters of a plug-in (buffer type, usage FFT):
// the sample rate (code 40) once per instance, then before each frame every
// element (code 37) from the spectrum of the sound at the frame's time.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/FFGLABI.h"
#include "host/PluginDescription.h"
#include "media/WavFile.h"

namespace ffglhost {

class PluginInstance;
class PluginLibrary;

// Elements fed per parameter at most, whatever count a plug-in claims.
constexpr uint32_t kMaxFedElements = 4096;

struct FftParameter {
  uint32_t index = 0;
  std::string name;
  uint32_t elements = 0;
};

// The buffer parameters of `info` whose usage (code 32) is FFT and that
// have elements (code 31).
std::vector<FftParameter> FftParameters(PluginLibrary& library, const PluginDescription& info);

// The sound of --audio: the WAV file, or the built-in test tone when `wav`
// is "". Throws HostError when the file cannot be read.
std::shared_ptr<const Sound> LoadSound(const std::string& wav);

class AudioFeed {
 public:
  AudioFeed(PluginLibrary& library, const PluginDescription& info, std::shared_ptr<const Sound> sound);

  // Whether the plug-in has anything to feed.
  bool active() const { return !parameters_.empty(); }
  const Sound& sound() const { return *sound_; }
  const std::vector<FftParameter>& parameters() const { return parameters_; }
  // "the built-in test tone (...) to FFT (16 elements)", or "" when inactive.
  std::string describe() const;

  // Before a frame at `seconds`: the sample rate before the instance's first
  // frame, then every element. Returns how many calls the plug-in refused
  // (a host goes on regardless).
  int Feed(PluginInstance& instance, double seconds);

 private:
  PluginLibrary& library_;
  std::shared_ptr<const Sound> sound_;
  std::vector<FftParameter> parameters_;
};

}  // namespace ffglhost
