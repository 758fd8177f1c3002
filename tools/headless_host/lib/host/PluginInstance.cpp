/*
 * Wraps the library's plugMain in two lifetimes. LibraryInitialisation pairs initialise with
 * de-initialise, and PluginInstance pairs instantiate with de-instantiate and carries the instance
 * pointer into every per-instance call. Both release in their destructor if Release was not
 * called, printing any std::exception to standard error instead of letting it leave the
 * destructor. At construction the instance works out how many inputs to send (0, 1 or 2).
 * ProcessFrame builds the texture list from that count, filling a mixer's missing second input
 * with a generated pattern, then times the process call between two glFinish calls.
 */
#include "host/PluginInstance.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "system/HostError.h"
#include "host/PluginDescription.h"

namespace ffglhost {

namespace {

// A mixer's second input when the host has none: opaque diagonal colour
// bands, plainly different from the performer clip.
Image SecondInputPattern(int width, int height) {
  Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.pixel(x, y);
      // Bands run along x+y, 16 pixels wide, cycling through three colours: at (20, 0), (20/16)%3
      // = 1, which gives 40, 200, 60.
      const int band = ((x + y) / 16) % 3;
      p[0] = band == 0 ? 230 : 40;
      p[1] = band == 1 ? 200 : 50;
      p[2] = band == 2 ? 220 : 60;
      p[3] = 255;
    }
  return image;
}

// Inputs by the plug-in's type and input capabilities (codes 0 and 10).
uint32_t InputCountOf(PluginLibrary& library) {
  // Unobserved calls, so this probe reaches plugMain without BeforeCall and AfterCall
  // notifications to the observer.
  const FFMixed info = library.CallUnobserved(ffgl::kGetInfo, MixedValue(0));
  // Without an info record it falls back to one input, as for an effect.
  if (Failed(info) || !info.PointerValue) return 1;
  PluginDescription summary;
  summary.type = static_cast<const PluginInfoStruct*>(info.PointerValue)->PluginType;
  summary.minimumInputs = library.CallUnobserved(ffgl::kGetPluginCaps, MixedValue(ffgl::kCapMinInputs)).UIntValue;
  summary.maximumInputs = library.CallUnobserved(ffgl::kGetPluginCaps, MixedValue(ffgl::kCapMaxInputs)).UIntValue;
  // A failed or implausible answer (above 64) becomes 0, which InputsToSend treats as no maximum
  // and no minimum.
  if (summary.maximumInputs == ffgl::kFailure || summary.maximumInputs > 64) summary.maximumInputs = 0;
  if (summary.minimumInputs == ffgl::kFailure || summary.minimumInputs > 64) summary.minimumInputs = 0;
  // Capped at 2 because ProcessFrame only ever supplies a first and a second input.
  return std::min<uint32_t>(InputsToSend(summary), 2);
}

}  // namespace

LibraryInitialisation::LibraryInitialisation(PluginLibrary& library) : library_(library) {
  // If this throws, the destructor never runs, so a library that failed to initialise is not
  // de-initialised.
  if (Failed(library_.Call(ffgl::kInitialise, MixedValue(0))))
    throw HostError(library_.path() + " failed to initialise (initialise library, code 34)");
}

LibraryInitialisation::~LibraryInitialisation() {
  try {
    Release();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "error: %s\n", error.what());
  }
}

void LibraryInitialisation::Release() {
  if (!initialised_) return;
  // Cleared before the call, so a second Release, or the destructor after a throwing Release, does
  // nothing.
  initialised_ = false;
  library_.Call(ffgl::kDeinitialise, MixedValue(0));
}

PluginInstance::PluginInstance(PluginLibrary& library, const FFGLViewportStruct& viewport) : library_(library) {
  const FFMixed result = library_.CallWithPointer(ffgl::kInstantiateGL, &viewport);
  // A success answer with a null pointer counts as a refusal too, since there would be no instance
  // to pass on.
  if (Failed(result) || !result.PointerValue)
    throw HostError("the plug-in failed to instantiate at " + std::to_string(viewport.width) + "x" +
                    std::to_string(viewport.height) + " (instantiate, code 18, returned failure)");
  instance_ = result.PointerValue;
  // Counted once here; every single-input ProcessFrame call relies on it.
  inputCount_ = InputCountOf(library_);
}

PluginInstance::~PluginInstance() {
  try {
    Release();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "error: %s\n", error.what());
  }
}

void PluginInstance::Release() {
  if (!instance_) return;
  FFInstanceID instance = instance_;
  instance_ = nullptr;  // never de-instantiated twice, whatever happens below
  // The throw comes after instance_ is already null, so the destructor will not try again.
  if (Failed(library_.Call(ffgl::kDeInstantiateGL, MixedValue(0), instance)))
    throw HostError("the plug-in failed to de-instantiate (code 19)");
}

void PluginInstance::SetParameter(const ParameterValue& value) {
  SetParameterStruct record{};
  record.ParameterNumber = value.index;
  // Text goes as a pointer to value's own characters, which live for this call; a number goes as
  // its float bit pattern in the 32-bit field.
  record.NewParameterValue = value.isText ? MixedPointer(value.text.c_str()) : MixedValue(BitsFromFloat(value.number));
  // The label names the parameter, so observer reports and plug-in exceptions say which parameter
  // the call was for.
  const std::string label = DescribeCall(ffgl::kSetParameter) + " of " + value.parameterName;
  if (Failed(library_.Call(ffgl::kSetParameter, MixedPointer(&record), instance_, label)))
    throw HostError("the plug-in refused the value for " + value.parameterName + " (set parameter, code 8)");
}

float PluginInstance::CurrentValue(uint32_t index) {
  // The 32-bit answer is read as the float's bit pattern.
  return FloatFromBits(library_.Call(ffgl::kGetParameter, MixedValue(index), instance_).UIntValue);
}

bool PluginInstance::SetTime(double seconds) {
  // The pointer is to `seconds` on this stack frame, so it is only good for the duration of the
  // call.
  return !Failed(library_.Call(ffgl::kSetTime, MixedPointer(&seconds), instance_));
}

bool PluginInstance::SetBeatInfo(float bpm, float barPhase) {
  SetBeatInfoStruct beat{bpm, barPhase};
  return !Failed(library_.Call(ffgl::kSetBeatInfo, MixedPointer(&beat), instance_));
}

FrameResult PluginInstance::ProcessFrame(const InputTexture& input, uint32_t hostFramebuffer) {
  std::vector<const InputTexture*> inputs;
  if (inputCount_ >= 1) inputs.push_back(&input);
  if (inputCount_ >= 2) {
    const InputTexture* second = second_;
    if (!second) {
      // The pattern is kept between frames and rebuilt only when the input size changes, so it is
      // uploaded once per size.
      if (!pattern_ || pattern_->width() != input.width() || pattern_->height() != input.height()) {
        pattern_ = std::make_unique<InputTexture>(input.width(), input.height());
        pattern_->Upload(SecondInputPattern(input.width(), input.height()));
      }
      second = pattern_.get();
    }
    inputs.push_back(second);
  }
  return ProcessFrame(inputs, hostFramebuffer);
}

FrameResult PluginInstance::ProcessFrame(const std::vector<const InputTexture*>& inputs, uint32_t hostFramebuffer) {
  std::vector<FFGLTextureStruct> records;
  // Every record is in place before pointers to them are taken, so no later push_back can move
  // them.
  for (const InputTexture* input : inputs) records.push_back(input->record());
  std::vector<FFGLTextureStruct*> textures;
  for (FFGLTextureStruct& record : records) textures.push_back(&record);
  // A source gets no array at all, as hosts send it.
  ProcessOpenGLStruct process{static_cast<uint32_t>(textures.size()), textures.empty() ? nullptr : textures.data(),
                              hostFramebuffer};
  using Clock = std::chrono::steady_clock;
  // Notify, unobserved call, notify: the observer's own work stays outside the timed window.
  library_.NotifyBeforeCall(ffgl::kProcessOpenGL);
  // Finishing first keeps earlier GL work out of the time; finishing after includes the GL work
  // the plug-in only queued.
  glFinish();
  const Clock::time_point start = Clock::now();
  const FFMixed result = library_.CallUnobserved(ffgl::kProcessOpenGL, MixedPointer(&process), instance_);
  glFinish();
  const Clock::time_point end = Clock::now();
  // Counted before the notification, so the first frame's label reads "frame 1".
  ++frames_;
  library_.NotifyAfterCall(DescribeCall(ffgl::kProcessOpenGL) + ", frame " + std::to_string(frames_));
  FrameResult frame;
  frame.succeeded = !Failed(result);
  frame.milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
  return frame;
}

}  // namespace ffglhost
