// One instance as the host drives it: the GL lifecycle, the frame call, the
// host clock and tempo, the viewport and the parameter values. The host's
// calls arrive here through the dispatch behind plugMain.
#pragma once
#include <string>

#include "ffgl/FFGLPluginManager.h"
#include "ffgl/FFGLTypes.h"
#include "host/FrameClock.h"

class CFFGLPlugin : public CFFGLPluginManager {
 public:
  CFFGLPlugin() = default;
  ~CFFGLPlugin() override = default;
  CFFGLPlugin(const CFFGLPlugin&) = delete;
  CFFGLPlugin& operator=(const CFFGLPlugin&) = delete;

  // GL initialisation with the host's viewport. On failure nothing of the
  // attempt is left in GL (the release has already run).
  virtual FFResult InitGL(const FFGLViewportStruct* viewport) = 0;
  // Frees every GL object of the instance; safe on a partly initialised one.
  virtual FFResult DeInitGL() = 0;
  virtual FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) = 0;

  // Fails for an index outside the list and for text parameters.
  virtual FFResult SetFloatParameter(uint32_t index, float value) = 0;
  // Fails for every parameter but text and file parameters.
  virtual FFResult SetTextParameter(uint32_t index, const char* text) = 0;
  // 0 for an index outside the list and for text parameters.
  virtual float GetFloatParameter(uint32_t index) const = 0;
  // Null unless the index names a text or file parameter.
  virtual const char* GetTextParameter(uint32_t index) const = 0;
  // The value printed with "%f" and cut to 16 characters; null for an index
  // outside the list and for text and file parameters. Valid until the next call.
  const char* GetParameterDisplay(uint32_t index);

  // Host clock and tempo, as the host passes them. A value that is not a
  // finite number fails and changes nothing: it would reach the shaders.
  FFResult SetTime(double seconds);
  FFResult SetBeatInfo(float bpm, float barPhase);
  void SetHostInfo(const char* name, const char* version);
  void SetSampleRate(uint32_t rate) { sampleRate = rate; }
  // Stores the viewport; nothing is reallocated here.
  void Resize(const FFGLViewportStruct& viewport) { currentViewport = viewport; }
  // 1 (in use) for an input below the maximum count; failure beyond it.
  uint32_t GetInputStatus(uint32_t input) const;

  const FFGLViewportStruct& GetViewport() const { return currentViewport; }
  double GetHostTime() const { return hostTime; }
  float GetBpm() const { return bpm; }
  float GetBarPhase() const { return barPhase; }
  const kivfx::PluginClock& GetClock() const { return clock; }
  bool IsConnected() const { return connected; }
  const std::string& GetHostName() const { return hostName; }
  const std::string& GetHostVersion() const { return hostVersion; }
  uint32_t GetSampleRate() const { return sampleRate; }

 protected:
  FFGLViewportStruct currentViewport{0, 0, 0, 0};
  double hostTime = 0.0;
  float bpm = 120.0f;
  float barPhase = 0.0f;
  kivfx::PluginClock clock;  // starts at construction
  bool connected = false;    // set by the first frame

 private:
  std::string hostName;
  std::string hostVersion;
  uint32_t sampleRate = 0;
  char displayText_[17] = {};
};
