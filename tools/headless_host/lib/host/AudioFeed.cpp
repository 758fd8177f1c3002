/*
 * Finds the plug-in's FFT buffer parameters once, at construction. Before each frame it pushes the
 * spectrum of a shared sound into every element of those parameters through the library's call
 * interface. A refused call is counted, not thrown, so feeding never stops a render.
 */
#include "host/AudioFeed.h"

#include <algorithm>
#include <utility>

#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "media/FrequencyBands.h"

namespace ffglhost {

std::vector<FftParameter> FftParameters(PluginLibrary& library, const PluginDescription& info) {
  std::vector<FftParameter> found;
  for (const ParameterInfo& parameter : info.parameters) {
    // Skips non-buffer parameters, buffers with no known element count, and those with zero
    // elements; a failed usage query below also skips the parameter.
    if (parameter.type != ffgl::kParamBuffer || !parameter.elements || *parameter.elements == 0) continue;
    const FFMixed usage = library.CallWithValue(ffgl::kGetParameterUsage, parameter.index);
    if (Failed(usage) || usage.UIntValue != ffgl::kUsageFFT) continue;
    // A claim of 10000 elements is fed as 4096.
    found.push_back({parameter.index, parameter.name, std::min(*parameter.elements, kMaxFedElements)});
  }
  return found;
}

std::shared_ptr<const Sound> LoadSound(const std::string& wav) {
  // An empty path selects the test tone; the sound is shared so several feeds can read one copy.
  return std::make_shared<const Sound>(wav.empty() ? TestTone() : ReadWav(wav));
}

AudioFeed::AudioFeed(PluginLibrary& library, const PluginDescription& info, std::shared_ptr<const Sound> sound)
    : library_(library), sound_(std::move(sound)), parameters_(FftParameters(library, info)) {}

std::string AudioFeed::describe() const {
  if (parameters_.empty()) return "";
  std::string targets;
  for (const FftParameter& parameter : parameters_)
    targets +=
        (targets.empty() ? "" : ", ") + parameter.name + " (" + std::to_string(parameter.elements) + " elements)";
  return sound_->description + " to " + targets;
}

int AudioFeed::Feed(PluginInstance& plugin, double seconds) {
  if (parameters_.empty()) return 0;
  int refused = 0;
  const FFInstanceID instance = plugin.id();
  // By frame count, not by handle: a new instance may get the address of one freed before.
  if (plugin.framesProcessed() == 0) {
    // A refused sample rate counts as one refusal; element feeding still follows.
    refused += Failed(library_.Call(ffgl::kSetSampleRate, MixedValue(sound_->sampleRate), instance,
                                    "set sample rate (code 40) to " + std::to_string(sound_->sampleRate)))
                   ? 1
                   : 0;
  }
  for (const FftParameter& parameter : parameters_) {
    // The spectrum is asked for exactly the element count, so values[element] is always in range.
    const std::vector<float> values = SpectrumAt(*sound_, seconds, parameter.elements);
    for (uint32_t element = 0; element < parameter.elements; ++element) {
      // The float travels as its bit pattern in the mixed value; the record lives only for this
      // call.
      SetElementValueStruct record{parameter.index, element, MixedValue(BitsFromFloat(values[element]))};
      if (Failed(library_.Call(ffgl::kSetElementValue, MixedPointer(&record), instance))) ++refused;
    }
  }
  return refused;
}

}  // namespace ffglhost
