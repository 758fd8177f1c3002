// The frame pipeline's state: what lives from frame to frame in one instance
// (the pass groups with their programs, targets, warm-up counters and flags,
// the clocks); the values every frame computes at its start are FrameValues.
#pragma once
#include "framework/Debris.h"
#include "framework/FieldGroup.h"
#include "framework/FrameMath.h"
#include "framework/FrameReport.h"
#include "framework/FrameValues.h"
#include "framework/MainGroup.h"
#include "framework/MemoryGroup.h"
#include "framework/PassDraw.h"
#include "framework/PassGroup.h"
#include "framework/ScaledOutput.h"
#include "framework/StabGroup.h"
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
