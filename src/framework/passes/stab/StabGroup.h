// Pass group "stab": the input stabilisation smooths the input's alpha over
// time at input resolution and then stands in for the input for the rest of
// the frame; the reveal pass keeps a motion trail at the same size. The group
// owns its two programs (`stab`, and `reveal` with motion reveal), its two
// pairs, their warm-ups and its activity from frame to frame. Like every GL
// holder here its destructor makes no GL call: Release() frees the programs
// and the targets in the GL release.
#pragma once
#include <GL/glew.h>

#include <optional>

#include "ffgl/FFGLScreenQuad.h"
#include "framework/core/FrameMath.h"
#include "framework/core/FrameReport.h"
#include "framework/core/GroupHistory.h"
#include "framework/gl/PassDraw.h"
#include "framework/gl/RenderTargets.h"
#include "framework/passes/stab/StabPrograms.h"

namespace kivfx {

// The "stab" group's pictures, at the stabilised input size.
struct StabTargets {
  PixelSize size;       // of the stabilised input pair; 0 x 0 when none
  PingPong stabilised;  // the input with its alpha smoothed over time (RGBA8)
  PingPong reveal;      // motion trail at the same size (RGBA8)

  void Release();
};

// What the "stab" group takes from the frame.
struct StabFrame {
  GLuint input = 0;  // the host's input
  PixelSize size;    // of the stabilised input
  std::optional<float> scope;
  std::optional<float> edgeSmooth;
  float retention = 0.0f;  // with the previous frame's step
  bool revealDue = false;
  float revealThreshold = 0.0f;
  float revealDecay = 0.0f;
};

class StabGroup {
 public:
  StabGroup() = default;
  StabGroup(const StabGroup&) = delete;
  StabGroup& operator=(const StabGroup&) = delete;

  // GL initialisation: the stabilisation program. False when it fails.
  bool Compile() { return stabProgram_.Compile(); }
  // Compiles the reveal program unless it is ready or failed before; a
  // failure switches the reveal off until Release(). False while it is not ready.
  bool PrepareRevealProgram();
  // Decides from the parameters whether the group runs (switching it or the
  // reveal on restarts their histories) and makes the stabilised pair, and
  // the reveal pair when due, ready. False: no "stab" group this frame.
  bool Prepare(const StabFrame& frame);
  // After Prepare said yes: the stabilisation pass, then the reveal pass when
  // its pair is ready. Returns the newest stabilised picture, the frame's
  // current input from now on.
  GLuint Render(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const StabFrame& frame,
                FrameReport& report);
  // GL release: both programs and both pairs go, the activity and the reveal's failed flag
  // start over. The warm-up counters stay; re-creating the pairs resets them.
  void Release();

  const StabTargets& Targets() const { return targets_; }
  const StabActivity& Activity() const { return activity_; }
  const WarmUpCounter& StabilisationWarmUp() const { return stabilisationWarmUp_; }
  const WarmUpCounter& RevealWarmUp() const { return revealWarmUp_; }
  bool RevealFailed() const { return revealFailed_; }

 private:
  bool EnsureStabilisedInputPair(PixelSize size);
  bool EnsureRevealPair();
  GLuint StabPass(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const StabFrame& frame);
  void RevealPass(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const StabFrame& frame);

  PassProgram<StabProgram> stabProgram_;
  PassProgram<RevealProgram> revealProgram_;  // with motion reveal; a failure switches reveal off
  StabTargets targets_;
  StabActivity activity_;  // group and reveal activity of the previous frame
  WarmUpCounter stabilisationWarmUp_;
  WarmUpCounter revealWarmUp_;
  bool revealFailed_ = false;  // the reveal program did not compile: no reveal until Release()
  bool revealRuns_ = false;    // this frame's Prepare found the reveal due and its pair ready
};

}  // namespace kivfx
