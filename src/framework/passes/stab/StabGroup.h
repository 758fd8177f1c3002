// Pass group "stab": the input stabilisation smooths the input's alpha over
// time at input resolution and then stands in for the input for the rest of
// the frame; the reveal pass keeps a motion trail at the same size. The group
// owns its two programs (`stab`, and `reveal` with motion reveal), its two
// pairs, their warm-ups and its activity from frame to frame. Like every GL
// holder here its destructor makes no GL call: Release() frees the programs
// and the targets in the GL release.
//
// Passes: Pass::Stab, Pass::Reveal. Publishes Texture::FrameInput (the
// newest stabilised picture when it ran) and Texture::Reveal.
#pragma once
#include <GL/glew.h>

#include <optional>

#include "ffgl/FFGLScreenQuad.h"
#include "framework/core/FrameMath.h"
#include "framework/core/GroupHistory.h"
#include "framework/gl/PassDraw.h"
#include "framework/gl/RenderTargets.h"
#include "framework/passes/FrameGroup.h"
#include "framework/passes/stab/StabPrograms.h"

namespace kivfx {

// The "stab" group's pictures, at the stabilised input size.
struct StabTargets {
  PixelSize size;       // of the stabilised input pair; 0 x 0 when none
  PingPong stabilised;  // the input with its alpha smoothed over time (RGBA8)
  PingPong reveal;      // motion trail at the same size (RGBA8)

  void Release();
};

class StabGroup final : public FrameGroup {
 public:
  // GL initialisation: the stabilisation program. False when it fails.
  bool Compile() { return stabProgram_.Compile(); }
  // The reveal program, at GL initialisation with the motion reveal. False:
  // no reveal until the GL release.
  bool CompileReveal() { return revealProgram_.IsReady() || revealProgram_.Compile(); }
  // Whether the group runs this frame, from the parameters (no GL).
  static bool Runs(const FrameValues& frame) { return StabRuns(frame.scope, frame.edgeSmooth, frame.revealDue); }

  // Follows the group's activity from frame to frame (switching it or the
  // reveal on restarts their histories) and makes the stabilised pair, and
  // the reveal pair when the list has the reveal, at the stabilised input size.
  void Prepare(FramePreparation& preparation) override;
  // The stabilisation pass, then the reveal pass, as the list has them.
  void Draw(PassGroup label, FrameDraw& draw) override;
  // GL release: both programs and both pairs go, the activity starts over.
  // The warm-up counters stay; re-creating the pairs resets them.
  void Release() override;

  const StabTargets& Targets() const { return targets_; }
  const StabActivity& Activity() const { return activity_; }
  const WarmUpCounter& StabilisationWarmUp() const { return stabilisationWarmUp_; }
  const WarmUpCounter& RevealWarmUp() const { return revealWarmUp_; }

 private:
  bool EnsureStabilisedInputPair(PixelSize size);
  bool EnsureRevealPair();
  void StabPass(FrameDraw& draw);
  void RevealPass(FrameDraw& draw);

  PassProgram<StabProgram> stabProgram_;
  PassProgram<RevealProgram> revealProgram_;  // with motion reveal
  StabTargets targets_;
  StabActivity activity_;  // group and reveal activity of the previous frame
  WarmUpCounter stabilisationWarmUp_;
  WarmUpCounter revealWarmUp_;
};

}  // namespace kivfx
