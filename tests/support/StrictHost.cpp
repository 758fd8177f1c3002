/*
 * Drives one plug-in instance through the headless host with a strict state guard. Members are
 * built in declaration order: library, target, the guard over the target's bindings, the observer,
 * library initialisation, description, then instance. The destructor releases the instance before
 * the initialisation. Each frame uploads the input, sets time and beat, clears the target, then
 * processes.
 */
#include "StrictHost.h"

#include "system/HostError.h"
#include "host/ParameterAssignment.h"

namespace kivtest {

StrictHost::StrictHost(int width, int height, const std::string& plugin)
    : library_(plugin),
      target_(width, height),
      guard_(target_.bindings(), /*strict=*/true),
      observing_(library_, guard_),
      initialisation_(std::make_unique<ffglhost::LibraryInitialisation>(library_)),
      info_(ffglhost::ReadPluginDescription(library_)),
      instance_(std::make_unique<ffglhost::PluginInstance>(library_, target_.viewport())) {}

StrictHost::~StrictHost() {
  try {
    instance_->Release();
    initialisation_->Release();
  } catch (const ffglhost::HostError& error) {
    // A destructor must not throw, so a failed release becomes a test failure instead.
    ADD_FAILURE() << error.what();
  }
}

void StrictHost::Set(const std::string& assignment) {
  instance_->SetParameter(ffglhost::ResolveAssignment(info_.parameters, assignment));
}

bool StrictHost::Process(const ffglhost::Image& input, double seconds, float barPhase) {
  PrepareFrame(input, seconds, barPhase);
  return ProcessPrepared();
}

void StrictHost::PrepareFrame(const ffglhost::Image& input, double seconds, float barPhase) {
  // The input texture is rebuilt only when the picture's size changes.
  if (!input_ || input_->width() != input.width || input_->height() != input.height)
    input_ = std::make_unique<ffglhost::InputTexture>(input.width, input.height);
  input_->Upload(input);
  instance_->SetTime(seconds);
  // The tempo is fixed at 120; only the bar phase varies.
  instance_->SetBeatInfo(120.0f, barPhase);
  target_.Clear();
}

bool StrictHost::ProcessPrepared() { return instance_->ProcessFrame(*input_, target_.framebuffer()).succeeded; }

}  // namespace kivtest
