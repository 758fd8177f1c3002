/*
 * Wraps the FFGL calls for the lifetime of the library and of an instance, and for a frame.
 * LibraryInitialisation initialises the library in its constructor and deinitialises it at most
 * once, through Release or destruction. PluginInstance instantiates in its constructor and
 * de-instantiates at most once; in between it forwards parameter, time, beat and process calls
 * with its instance id. The destructors catch and print errors so that unwinding goes on, while a
 * direct call to Release lets the caller see the exception.
 */
#include "PluginInstance.h"

#include <GL/glew.h>

#include <chrono>
#include <cstdio>

#include "HostError.h"

namespace ffglhost {

LibraryInitialisation::LibraryInitialisation(PluginLibrary& library) : library_(library) {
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
  // initialised_ makes a second Release, or the destructor after Release, do nothing.
  if (!initialised_) return;
  initialised_ = false;
  library_.Call(ffgl::kDeinitialise, MixedValue(0));
}

PluginInstance::PluginInstance(PluginLibrary& library, const FFGLViewportStruct& viewport) : library_(library) {
  const FFMixed result = library_.CallWithPointer(ffgl::kInstantiateGL, &viewport);
  // A success code with a null pointer is treated as failure too, because the pointer is the
  // instance id for every later call.
  if (Failed(result) || !result.PointerValue)
    throw HostError("the plug-in failed to instantiate at " + std::to_string(viewport.width) + "x" +
                    std::to_string(viewport.height) + " (instantiate, code 18, returned failure)");
  instance_ = result.PointerValue;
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
  if (Failed(library_.Call(ffgl::kDeInstantiateGL, MixedValue(0), instance)))
    throw HostError("the plug-in failed to de-instantiate (code 19)");
}

void PluginInstance::SetParameter(const ParameterValue& value) {
  SetParameterStruct record{};
  record.ParameterNumber = value.index;
  // A text parameter passes a pointer into value.text's buffer, valid only for this call. A number
  // passes its float bits in the integer field.
  record.NewParameterValue = value.isText ? MixedPointer(value.text.c_str()) : MixedValue(BitsFromFloat(value.number));
  const std::string label = DescribeCall(ffgl::kSetParameter) + " of " + value.parameterName;
  if (Failed(library_.Call(ffgl::kSetParameter, MixedPointer(&record), instance_, label)))
    throw HostError("the plug-in refused the value for " + value.parameterName + " (set parameter, code 8)");
}

float PluginInstance::CurrentValue(uint32_t index) {
  // The result is not checked for failure; whatever bits come back are read as a float.
  return FloatFromBits(library_.Call(ffgl::kGetParameter, MixedValue(index), instance_).UIntValue);
}

bool PluginInstance::SetTime(double seconds) {
  // The time is passed by pointer to a double, not as bits in the value.
  return !Failed(library_.Call(ffgl::kSetTime, MixedPointer(&seconds), instance_));
}

bool PluginInstance::SetBeatInfo(float bpm, float barPhase) {
  SetBeatInfoStruct beat{bpm, barPhase};
  return !Failed(library_.Call(ffgl::kSetBeatInfo, MixedPointer(&beat), instance_));
}

FrameResult PluginInstance::ProcessFrame(const InputTexture& input, uint32_t hostFramebuffer) {
  return ProcessFrame(std::vector<const InputTexture*>{&input}, hostFramebuffer);
}

FrameResult PluginInstance::ProcessFrame(const std::vector<const InputTexture*>& inputs, uint32_t hostFramebuffer) {
  std::vector<FFGLTextureStruct> records;
  for (const InputTexture* input : inputs) records.push_back(input->record());
  std::vector<FFGLTextureStruct*> textures;
  for (FFGLTextureStruct& record : records) textures.push_back(&record);
  // A source gets no array at all, as hosts send it.
  ProcessOpenGLStruct process{static_cast<uint32_t>(textures.size()), textures.empty() ? nullptr : textures.data(),
                              hostFramebuffer};
  using Clock = std::chrono::steady_clock;
  // glFinish before the call keeps earlier work out of the timing; glFinish after it makes the
  // timing include the plug-in's GPU work.
  glFinish();
  const Clock::time_point start = Clock::now();
  // The unobserved call keeps the after-call notification out of the timed span. NotifyAfterCall
  // then runs it with a label that names the frame number.
  const FFMixed result = library_.CallUnobserved(ffgl::kProcessOpenGL, MixedPointer(&process), instance_);
  glFinish();
  const Clock::time_point end = Clock::now();
  // frames_ counts every process call, failed ones included, starting at 1.
  ++frames_;
  library_.NotifyAfterCall(DescribeCall(ffgl::kProcessOpenGL) + ", frame " + std::to_string(frames_));
  FrameResult frame;
  frame.succeeded = !Failed(result);
  frame.milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
  return frame;
}

}  // namespace ffglhost
