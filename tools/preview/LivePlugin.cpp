/*
 * Runs one plug-in instance for the preview and keeps its parameter values, failures and GL state
 * findings. PrepareCall restores the default GL state before each call into the plug-in, and
 * CheckedCalls, observing the library, checks the state after each call, restores it and records
 * up to eight distinct differences. The stored values survive instantiating again, which sends
 * them all to the new instance.
 */
#include "LivePlugin.h"

#include <cmath>
#include <utility>

#include "host/DefaultState.h"
#include "system/HostError.h"

namespace ffglhost::preview {

namespace {

constexpr size_t kMaxStateDifferences = 8;

}  // namespace

// Falls back to the minimum, then to 0, when no default is given.
float StartValue(const ParameterInfo& parameter) {
  if (parameter.defaultValue) return *parameter.defaultValue;
  if (parameter.minimum) return *parameter.minimum;
  return 0.0f;
}

// Every observed call is counted; a difference is restored each time, but only a new one is
// listed, up to 8, then one "... and more" line, after which nothing more is recorded.
void LivePlugin::CheckedCalls::AfterCall(const std::string& call) {
  ++owner_.callsChecked_;
  const std::string difference = CheckDefaultState(owner_.target_.bindings());
  if (difference.empty()) return;
  ApplyDefaultState(owner_.target_.bindings());
  if (owner_.stateDifferences_.size() > kMaxStateDifferences) return;  // listed enough; still restored
  for (const std::string& seen : owner_.seenDifferences_)
    if (seen == difference) return;
  owner_.seenDifferences_.push_back(difference);
  // A plug-in that leaves a new object bound each frame would fill the panel.
  if (owner_.stateDifferences_.size() < kMaxStateDifferences)
    owner_.stateDifferences_.push_back(difference + " (after " + call + ")");
  else if (owner_.stateDifferences_.size() == kMaxStateDifferences)
    owner_.stateDifferences_.push_back("... and more");
}

// The observer holds `checked_`, so checking starts with construction, before any instance exists.
LivePlugin::LivePlugin(PluginLibrary& library, const PluginDescription& info, int width, int height)
    : library_(library), info_(info), target_(width, height), checked_(*this) {
  observing_ = std::make_unique<ScopedObserver>(library_, checked_);
  for (const ParameterInfo& parameter : info_.parameters) values_.push_back({StartValue(parameter), ""});
}

// The default state is applied first, since de-instantiating is a call into the plug-in too.
LivePlugin::~LivePlugin() {
  if (instance_) {
    PrepareCall();
    instance_.reset();  // de-instantiates; a failure is printed, not thrown
  }
}

void LivePlugin::PrepareCall() { ApplyDefaultState(target_.bindings()); }

bool LivePlugin::Instantiate() {
  PrepareCall();
  // The old instance goes before the new one is made, so two never exist at once.
  instance_.reset();
  try {
    instance_ = std::make_unique<PluginInstance>(library_, target_.viewport());
    // Every stored value goes to the new instance; failure_ is cleared only after that.
    for (size_t i = 0; i < values_.size(); ++i) Send(i);
    failure_.clear();
    return true;
  } catch (const std::exception& error) {
    instance_.reset();
    failure_ = error.what();
    return false;
  }
}

void LivePlugin::Send(size_t parameter) {
  if (!instance_ || parameter >= values_.size()) return;
  const ParameterInfo& info = info_.parameters[parameter];
  ParameterValue value;
  value.index = info.index;
  value.parameterName = info.name;
  value.isText = info.takesText();
  value.number = values_[parameter].number;
  value.text = values_[parameter].text;
  // An empty text is not sent, so the plug-in keeps its own text until one is typed.
  if (value.isText && value.text.empty()) return;  // the plug-in keeps its own text
  PrepareCall();
  try {
    instance_->SetParameter(value);
  } catch (const std::exception& error) {
    failure_ = error.what();
  }
}

void LivePlugin::SetNumber(size_t parameter, float value) {
  // NaN and infinities are dropped, keeping the stored value.
  if (parameter >= values_.size() || !std::isfinite(value)) return;
  values_[parameter].number = value;
  Send(parameter);
}

void LivePlugin::SetText(size_t parameter, const std::string& text) {
  if (parameter >= values_.size()) return;
  values_[parameter].text = text;
  Send(parameter);
}

void LivePlugin::Reset(size_t parameter) {
  if (parameter >= values_.size()) return;
  values_[parameter] = {StartValue(info_.parameters[parameter]), ""};
  Send(parameter);
}

void LivePlugin::ResetAll() {
  for (size_t i = 0; i < values_.size(); ++i) Reset(i);
}

void LivePlugin::SetSound(std::shared_ptr<const Sound> sound) {
  PrepareCall();  // the feed asks the plug-in which buffers are FFT (code 32)
  audio_ = std::make_unique<AudioFeed>(library_, info_, std::move(sound));
}

// The target is cleared even without an instance, so the preview shows an empty picture then.
// Frames are counted only when an instance draws.
bool LivePlugin::ProcessFrame(const InputTexture& input, double seconds, float bpm, float barPhase) {
  PrepareCall();
  target_.Clear();
  if (!instance_) return false;
  instance_->SetTime(seconds);
  instance_->SetBeatInfo(bpm, barPhase);
  if (audio_) audio_->Feed(*instance_, seconds);
  const FrameResult frame = instance_->ProcessFrame(input, target_.framebuffer());
  ++frames_;
  lastMilliseconds_ = frame.milliseconds;
  if (frame.succeeded) return true;
  ++failedFrames_;
  failure_ = "the plug-in failed to draw frame " + std::to_string(frames_) + " (process frame, code 17, returned failure)";
  return false;
}

}  // namespace ffglhost::preview
