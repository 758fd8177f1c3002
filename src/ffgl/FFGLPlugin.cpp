/*
 * Provides the parts of an instance that make no GL call. Display text is written into a buffer
 * the instance owns, clock and tempo are stored only when finite, and null host strings are read
 * as empty. Input status is bounded by the maximum input count.
 */
#include "ffgl/FFGLPlugin.h"

#include <cmath>
#include <cstdio>

const char* CFFGLPlugin::GetParameterDisplay(uint32_t index) {
  const FFGLParamInfo* info = GetParamInfo(index);
  if (info == nullptr || info->IsText()) return nullptr;
  // snprintf with 17 bytes writes at most 16 characters: the cut the host expects.
  std::snprintf(displayText_, sizeof displayText_, "%f", static_cast<double>(GetFloatParameter(index)));
  return displayText_;
}

FFResult CFFGLPlugin::SetTime(double seconds) {
  if (!std::isfinite(seconds)) return ffgl::kFailure;
  hostTime = seconds;
  return ffgl::kSuccess;
}

FFResult CFFGLPlugin::SetBeatInfo(float newBpm, float newBarPhase) {
  if (!std::isfinite(newBpm) || !std::isfinite(newBarPhase)) return ffgl::kFailure;
  bpm = newBpm;
  barPhase = newBarPhase;
  return ffgl::kSuccess;
}

void CFFGLPlugin::SetHostInfo(const char* name, const char* version) {
  hostName = name ? name : "";
  hostVersion = version ? version : "";
}

// With a maximum of 1 input, input 0 answers 1 and input 1 fails.
uint32_t CFFGLPlugin::GetInputStatus(uint32_t input) const { return input < GetMaxInputs() ? 1u : ffgl::kFailure; }
