// The frame pipeline's state: what lives from frame to frame in one instance
// (the pass groups with their programs, targets, warm-up counters and
// activity, the features a failure switched off, the clocks); the plan every
// frame makes at its start is FrameValues.
#pragma once
#include <array>

#include "framework/core/FeatureSwitches.h"
#include "framework/core/FrameReport.h"
#include "framework/core/PassGroup.h"
#include "framework/passes/FrameGroup.h"
#include "framework/passes/debris/Debris.h"
#include "framework/passes/field/FieldGroup.h"
#include "framework/passes/main/MainGroup.h"
#include "framework/passes/memory/MemoryGroup.h"
#include "framework/passes/output/ScaledOutput.h"
#include "framework/passes/stab/StabGroup.h"
#include "host/FrameClock.h"

namespace kivfx {

struct PipelineState {
  explicit PipelineState(PipelineEffect& effect)
      : fields(effect.Config()), memory(effect), main(effect), debris(effect.Config()) {}

  // The pipeline's clocks; the state step lives with the effect memory.
  FrameStep frameStep;
  BeatCounter beatCounter;
  FeatureSwitches switches;
  FieldGroup fields;    // "fields"
  StabGroup stab;       // "stab"
  MemoryGroup memory;   // "hist", "pre", "state": echo history, pre target, state pair
  MainGroup main;       // "main": the lean main programs and every main program's uniform table
  Debris debris;        // "debris": its programs, state, atlases and the effect target
  ScaledOutput scaled;  // "blit": the scale target the main pass draws into below full scale
  FrameReport lastFrame;

  // Every group, in the order a frame prepares them: the fields first, which
  // the frame cannot do without, then the others in frame order but the
  // debris before the blit, so that a frame whose debris fails can still
  // scale.
  std::array<FrameGroup*, 6> PrepareOrder() { return {&fields, &stab, &memory, &main, &debris, &scaled}; }
  // The group that draws `label`'s passes.
  FrameGroup& Owner(PassGroup label) {
    const std::array<FrameGroup*, kPassGroupCount> owners{&stab,   &fields, &memory, &memory,
                                                          &memory, &main,   &scaled, &debris};
    return *owners[static_cast<int>(label)];
  }
};

}  // namespace kivfx
