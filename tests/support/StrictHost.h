// A plug-in driven by the strict headless host inside a GL test: one instance
// at a small size, parameters set as the command line sets them, frames fed
// from CPU pictures and read back. Every call into the plug-in is checked for
// GL errors and the host's default state; a difference fails the test.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "GLTest.h"
#include "host/HostTarget.h"
#include "media/Image.h"
#include "host/InputTexture.h"
#include "host/PluginDescription.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "host/StateGuard.h"

namespace kivtest {

class StrictHost {
 public:
  // Loads the plug-in, initialises the library and instantiates at
  // width x height. Needs the GL context of kivtest::GLTest to be current.
  StrictHost(int width, int height, const std::string& plugin = BuildPath("KIV_PLUGIN"));
  // De-instantiates and de-initialises, with the strict check after each.
  ~StrictHost();
  StrictHost(const StrictHost&) = delete;
  StrictHost& operator=(const StrictHost&) = delete;

  // "Name=value", as `ffglhost render --set` takes it (options by their text too).
  void Set(const std::string& assignment);
  // Sets the time and processes one frame of `input` (premultiplied, top row
  // first, any size); the host framebuffer is cleared first. Returns the
  // plug-in's answer; the picture is in output().
  bool Process(const ffglhost::Image& input, double seconds, float barPhase = 0.0f);
  ffglhost::Image output() const { return target_.Read(); }
  // Process in two steps: the host's own work (input, time, clearing), then
  // the process call alone, for a test that acts between the two.
  void PrepareFrame(const ffglhost::Image& input, double seconds, float barPhase = 0.0f);
  bool ProcessPrepared();

  ffglhost::PluginLibrary& library() { return library_; }
  ffglhost::PluginInstance& instance() { return *instance_; }
  const ffglhost::PluginDescription& info() const { return info_; }

 private:
  ffglhost::PluginLibrary library_;
  ffglhost::HostTarget target_;
  ffglhost::StateGuard guard_;
  ffglhost::ScopedObserver observing_;
  std::unique_ptr<ffglhost::LibraryInitialisation> initialisation_;
  ffglhost::PluginDescription info_;
  std::unique_ptr<ffglhost::InputTexture> input_;
  std::unique_ptr<ffglhost::PluginInstance> instance_;
};

}  // namespace kivtest
