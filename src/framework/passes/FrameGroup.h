// The one shape of a pass group: it owns its programs, targets and passes,
// makes what this frame's passes write before anything draws, draws its
// passes of the list when the frame reaches its label, and frees everything
// at the GL release. The pipeline owns the groups and calls them in order;
// what one group's passes read of another's comes as handles (FrameTextures).
#pragma once
#include "ffgl/FFGLScreenQuad.h"
#include "framework/core/FeatureSwitches.h"
#include "framework/core/FrameReport.h"
#include "framework/core/PassGroup.h"
#include "framework/gl/FrameBindings.h"
#include "framework/passes/FrameTextures.h"
#include "framework/passes/FrameValues.h"

namespace kivfx {

// What a group's preparation gets: the plan (its list may still lose a
// feature a failure switches off here), the switches to report that to,
// and the handles of targets other groups' passes draw into.
struct FramePreparation {
  const FrameValues& frame;
  FeatureSwitches& switches;
  FrameTextures& textures;
  // A target the frame cannot draw without could not be made: the frame
  // draws nothing and fails.
  bool failed = false;
};

// What a group's draw gets: the plan, fixed now, the frame's bindings, the
// handles of what earlier passes wrote (the group adds its own) and the
// frame's report.
struct FrameDraw {
  const FrameValues& frame;
  const ffglex::FFGLScreenQuad& quad;
  FrameBindings& bindings;
  FrameTextures& textures;
  FrameReport& report;
};

class FrameGroup {
 public:
  FrameGroup() = default;
  FrameGroup(const FrameGroup&) = delete;
  FrameGroup& operator=(const FrameGroup&) = delete;

  // Every frame, before the frame's bindings exist, in the pipeline's
  // order: makes the targets the list's passes of this group write, at the
  // plan's sizes, and keeps the group's state from frame to frame. A target
  // that cannot be made or a program that does not compile switches its
  // feature off (FramePreparation::switches); nothing is made by trying.
  virtual void Prepare(FramePreparation& preparation) = 0;
  // Every frame, when the frame reaches `label` (one of the group's): the
  // list's passes of that label, in order; then the handles of what they
  // wrote.
  virtual void Draw(PassGroup label, FrameDraw& draw) = 0;
  // GL release: every program and target goes; what the group keeps from
  // frame to frame starts over where the group says so.
  virtual void Release() = 0;

 protected:
  ~FrameGroup() = default;
};

}  // namespace kivfx
