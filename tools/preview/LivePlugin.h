// The plug-in as the preview drives it: one instance on the window's GL
// context, rendering into the host's own framebuffer at the output size. No
// failure of the plug-in ends the preview: a refused instantiation, a failed
// frame or GL state left behind is kept as a message for the panel.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "host/AudioFeed.h"
#include "host/HostTarget.h"
#include "host/InputTexture.h"
#include "host/PluginDescription.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "SetLine.h"

namespace ffglhost::preview {

class LivePlugin {
 public:
  // Needs the GL context current. `library` is initialised and outlives this.
  LivePlugin(PluginLibrary& library, const PluginDescription& info, int width, int height);
  ~LivePlugin();
  LivePlugin(const LivePlugin&) = delete;
  LivePlugin& operator=(const LivePlugin&) = delete;

  // Instantiates (again) and sends every current value. False, with the
  // reason in failure(), when the plug-in refuses.
  bool Instantiate();
  bool instantiated() const { return instance_ != nullptr; }

  // A parameter's value: kept here and sent when there is an instance.
  const std::vector<CurrentValue>& values() const { return values_; }
  void SetNumber(size_t parameter, float value);
  void SetText(size_t parameter, const std::string& text);
  void Reset(size_t parameter);
  void ResetAll();

  // The sound fed to FFT buffer parameters before each frame from now on.
  void SetSound(std::shared_ptr<const Sound> sound);

  // One frame: time, beat info and sound, then the process call with the input.
  // False, with the reason in failure(), when it fails or there is no instance.
  bool ProcessFrame(const InputTexture& input, double seconds, float bpm, float barPhase);

  // The picture the plug-in drew (cleared when a frame failed).
  const HostTarget& output() const { return target_; }

  const PluginDescription& info() const { return info_; }
  // The last failure of the plug-in ("" while everything works).
  const std::string& failure() const { return failure_; }
  int failedFrames() const { return failedFrames_; }
  int frames() const { return frames_; }
  double lastMilliseconds() const { return lastMilliseconds_; }
  // Every distinct way the plug-in left the GL state, in order found, with
  // the call after which it was first seen.
  const std::vector<std::string>& stateDifferences() const { return stateDifferences_; }
  int callsChecked() const { return callsChecked_; }

 private:
  // The strict host's check after every call, kept for the panel instead of
  // ending the program: each distinct difference once, the state restored.
  class CheckedCalls : public CallObserver {
   public:
    explicit CheckedCalls(LivePlugin& owner) : owner_(owner) {}
    void AfterCall(const std::string& call) override;

   private:
    LivePlugin& owner_;
  };

  void Send(size_t parameter);
  // Before every call into the plug-in: the host's default state with its
  // framebuffer, whatever the panel's drawing left bound.
  void PrepareCall();

  PluginLibrary& library_;
  const PluginDescription& info_;
  HostTarget target_;
  CheckedCalls checked_;
  std::unique_ptr<ScopedObserver> observing_;
  std::unique_ptr<PluginInstance> instance_;
  std::unique_ptr<AudioFeed> audio_;
  std::vector<CurrentValue> values_;
  std::string failure_;
  int failedFrames_ = 0;
  int frames_ = 0;
  double lastMilliseconds_ = 0.0;
  std::vector<std::string> seenDifferences_, stateDifferences_;
  int callsChecked_ = 0;
};

// The value a parameter starts from: its default, else its minimum, else 0.
float StartValue(const ParameterInfo& parameter);

}  // namespace ffglhost::preview
