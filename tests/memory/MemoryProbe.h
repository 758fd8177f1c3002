// An effect that switches on the parts of the effect memory a test asks for,
// with a body given by the test, driven through pipelinetest::EffectHost.
// Full-frame mask, so that no input stabilisation stands between the host's
// input and the memory passes.
#pragma once
#include "EffectHost.h"
#include "framework/passes/memory/EffectMemory.h"

namespace memorytest {

class MemoryProbe : public FXBase {
 public:
  struct Options {
    const char* body = pipelinetest::kPassThroughBody;
    int history = 0;  // echo slots; 0 off
    bool delay = false;  // a "Delay" parameter (default 0.1 s)
    bool pre = false;
    bool state = false;
    int stateIterations = 1;
    float stateScale = 1.0f;
  };
  explicit MemoryProbe(const Options& options) {
    if (options.delay) AddParam(ffglqs::ParamRange::Create("Delay", 0.1f, {0.0f, 1.0f}));
    if (options.history > 0) EnableHistory(options.history);
    if (options.pre) EnablePre();
    if (options.state) EnableState();
    config_.stateIterations = options.stateIterations;
    config_.stateScale = options.stateScale;
    SetupEffect(options.body, /*offer3D=*/0, /*autoMaterial=*/0, /*maskPreset: full frame*/ 2);
  }

  kivfx::EffectMemory& memory() { return Memory(); }
  float barCounter() const { return Pipeline().beatCounter.barCounter; }
};

// Makes every memory target for which `fails(size, format)` holds fail to be
// created, as when video memory runs out, while `active` is true.
struct FailingTargets {
  explicit FailingTargets(kivfx::EffectMemory& memory) {
    memory.SetTargetFactory([this](ffglex::FFGLFBO& target, kivfx::PixelSize size, GLenum format) {
      if (active && fails && fails(size, format)) {
        target.Release();
        return false;
      }
      return kivfx::RecreateTarget(target, size, format);
    });
  }
  std::function<bool(kivfx::PixelSize, GLenum)> fails;
  bool active = true;
};

}  // namespace memorytest
