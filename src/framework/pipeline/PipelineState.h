// The frame pipeline's state: what lives from frame to frame in one instance
// (the pass groups with their programs, targets, warm-up counters and flags,
// the clocks); the values every frame computes at its start are FrameValues.
#pragma once
#include "framework/passes/debris/Debris.h"
#include "framework/passes/field/FieldGroup.h"
#include "framework/core/FrameMath.h"
#include "framework/core/FrameReport.h"
#include "framework/passes/FrameValues.h"
#include "framework/passes/main/MainGroup.h"
#include "framework/passes/memory/MemoryGroup.h"
#include "framework/gl/PassDraw.h"
#include "framework/core/PassGroup.h"
#include "framework/passes/output/ScaledOutput.h"
#include "framework/passes/stab/StabGroup.h"
#include "host/FrameClock.h"

namespace kivfx {

// What lives from frame to frame: the clocks and the pass groups, each with
// its programs, targets and histories.
struct PipelineState {
  explicit PipelineState(PipelineEffect& effect) : memory(effect), main(effect) {}

  // The pipeline's clocks; the state step lives with the effect memory.
  FrameStep frameStep;
  BeatCounter beatCounter;
  StabGroup stab;       // "stab"
  FieldGroup fields;    // "fields"
  MemoryGroup memory;   // "hist", "pre", "state": echo history, pre target, state pair
  MainGroup main;       // "main": the lean main programs and every main program's uniform table
  ScaledOutput scaled;  // "blit": the scale target the main pass draws into below full scale
  Debris debris;        // "debris": its programs, state, atlases and the effect target
  FrameReport lastFrame;
};

}  // namespace kivfx
