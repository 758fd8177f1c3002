// One effect instance, driven the way a host drives it: instantiate at a
// viewport, set parameters, set time and beat info, process frames with an
// input texture, de-instantiate. Also the library-wide initialisation.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/FFGLABI.h"
#include "host/InputTexture.h"
#include "host/ParameterAssignment.h"
#include "host/PluginLibrary.h"

namespace ffglhost {

class StateGuard;

// Initialise library (code 34) for its lifetime; de-initialise (code 2) at the end.
class LibraryInitialisation {
 public:
  // Throws HostError when the plug-in fails to initialise.
  explicit LibraryInitialisation(PluginLibrary& library);
  ~LibraryInitialisation();
  LibraryInitialisation(const LibraryInitialisation&) = delete;
  LibraryInitialisation& operator=(const LibraryInitialisation&) = delete;
  // De-initialises now; throws when the strict check fails.
  void Release();

 private:
  PluginLibrary& library_;
  bool initialised_ = true;
};

struct FrameResult {
  bool succeeded = false;     // the plug-in's answer to the process call
  double milliseconds = 0.0;  // the process call, from glFinish to glFinish
};

class PluginInstance {
 public:
  // Instantiates (code 18) with the GL context current and the host's
  // framebuffer bound. Throws HostError when the plug-in refuses.
  PluginInstance(PluginLibrary& library, const FFGLViewportStruct& viewport);
  // De-instantiates if Release() did not; problems go to standard error.
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  // De-instantiates (code 19). Throws HostError when the plug-in reports
  // failure or the strict check fails.
  void Release();

  // Code 8. Throws HostError naming the parameter when the plug-in refuses.
  void SetParameter(const ParameterValue& value);
  // Code 9: the current value as a float.
  float CurrentValue(uint32_t index);
  // Code 20 with a pointer to the seconds; code 38 with bpm and bar phase.
  // A plug-in that refuses them still renders, so their answers are returned.
  bool SetTime(double seconds);
  bool SetBeatInfo(float bpm, float barPhase);
  // Code 17 with the host framebuffer's name and the inputs the plug-in's
  // type takes, as hosts drive it: `input` for an effect, nothing for a
  // source, `input` and the second input for a mixer. The time covers the
  // call alone: glFinish before and after, the strict check after.
  FrameResult ProcessFrame(const InputTexture& input, uint32_t hostFramebuffer);
  // A mixer's second input from now on; without one (or with null) it gets
  // a built-in pattern at the first input's size.
  void SetSecondInput(const InputTexture* second) { second_ = second; }
  // How many inputs the plug-in gets each frame (0, 1 or 2).
  uint32_t inputCount() const { return inputCount_; }
  // The same with any number of inputs: none for a source, two for a mixer.
  FrameResult ProcessFrame(const std::vector<const InputTexture*>& inputs, uint32_t hostFramebuffer);

  FFInstanceID id() const { return instance_; }
  int framesProcessed() const { return frames_; }

 private:
  PluginLibrary& library_;
  FFInstanceID instance_ = nullptr;
  int frames_ = 0;
  uint32_t inputCount_ = 1;
  const InputTexture* second_ = nullptr;
  std::unique_ptr<InputTexture> pattern_;
};

}  // namespace ffglhost
