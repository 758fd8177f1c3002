// The strict host of the checks that drive instances: the host side of one
// GL context, the strict check after every call, and the calls every such
// check makes (instantiate, draw a frame, de-instantiate, count what is left).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/AudioFeed.h"
#include "host/InputTexture.h"
#include "host/ObjectCensus.h"
#include "host/PluginDescription.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "media/PerformerClip.h"
#include "validation/StrictObserver.h"
#include "validation/ValidationChecks.h"
#include "validation/ValidationTarget.h"

namespace ffglhost {

// The host side of one GL context: the plug-in's library with the strict
// check, input pictures from the performer clip (none for a source, two for
// a mixer) and a float framebuffer.
struct Host {
  // `padding` makes the input textures that much larger than their pictures
  // (as hosts with power-of-two textures hand them over).
  Host(CheckContext& context, PluginLibrary& library, int width, int height, int inputWidth = 96, int inputHeight = 54,
       int padding = 0);
  // The inputs a host hands the plug-in each frame.
  std::vector<const InputTexture*> Inputs() const;
  // One frame of clip frame `index`; a refused frame or a picture that is
  // not premultiplied colour is a fault `when`.
  // The framebuffer is filled with `fill` first (transparent, as hosts clear it).
  FrameResult Frame(PluginInstance& instance, int index, const std::string& when, const float* fill = kTransparent);

  // De-instantiates `instance`; what the call leaves is named `when`.
  void Release(std::unique_ptr<PluginInstance>& instance, const std::string& when);

  CheckContext& context;
  PluginLibrary& library;
  PluginDescription info;
  uint32_t inputCount;
  OutputColour colour;   // what the host takes the output to be
  bool topLeft = false;  // inputs handed with row 0 at the top (capability 16 enabled)
  CheckTarget target;
  PerformerClip clip;
  InputTexture input, input2;
  StrictObserver strict;
  ScopedObserver observing;
  AudioFeed audio;        // the FFT buffer parameters get the sound's spectrum before each frame
  int audioRefusals = 0;  // sample rate and element calls the plug-in refused
};

// What the frames' FFT buffer parameters heard, for a check's detail.
std::string SoundText(const Host& host);

// What the plug-in left in the context, by kind and count.
void ExpectNothingLeft(CheckContext& context, const ObjectCensus& before, const std::string& when);

// An instance at `viewport`; a refusal ends the check.
std::unique_ptr<PluginInstance> Instantiate(PluginLibrary& library, const FFGLViewportStruct& viewport);
// De-instantiates `instance`; a refusal ends the check, `when` names it.
void Release(std::unique_ptr<PluginInstance>& instance, const std::string& when);

// "64x36".
std::string SizeText(uint32_t width, uint32_t height);

}  // namespace ffglhost
