/*
 * Runs the stab group in two calls per frame. Prepare lets activity_ decide whether the group
 * runs, restarts the warm-ups it asks for, and makes the stabilised pair, plus the reveal pair
 * when one is due. Render then draws the stabilisation and, if Prepare enabled it, the reveal. The
 * stabilised pair's newest texture becomes the frame's input. Release drops the targets, the
 * activity and the compile-failure latch.
 */
#include "framework/StabGroup.h"

#include "framework/passes/PassTexts.h"

namespace kivfx {

bool StabGroup::PrepareRevealProgram() {
  if (!revealProgram_.IsReady() && !revealFailed_) {
    if (revealProgram_.CompileProgram(kQuadVS, kRevealFS)) {
      revealProgram_.Label("reveal");
    } else {
      revealFailed_ = true;  // no reveal until the GL release
    }
  }
  return revealProgram_.IsReady();
}

bool StabGroup::Prepare(const StabFrame& frame) {
  // Cleared first so that an early return never leaves last frame's reveal enabled.
  revealRuns_ = false;
  const StabDecision decision = activity_.Decide(frame.scope, frame.edgeSmooth, frame.revealDue);
  if (decision.resetStabilisationWarmUp) stabilisationWarmUp_.Start();
  if (decision.resetRevealWarmUp) revealWarmUp_.Start();
  if (!decision.runs || !EnsureStabilisedInputPair(frame.size)) return false;
  // A reveal that cannot be prepared only turns itself off; the stabilisation still runs.
  revealRuns_ = frame.revealDue && EnsureRevealPair();
  return true;
}

// Valid only after Prepare returned true this frame.
GLuint StabGroup::Render(const ffglex::FFGLScreenQuad& quad, const StabFrame& frame, FrameReport& report) {
  const GLuint stabilised = StabPass(quad, frame);
  report.stabilisation = true;
  if (revealRuns_) {
    RevealPass(quad, frame);
    report.reveal = true;
  }
  return stabilised;
}

void StabGroup::Release() {
  targets_.Release();
  activity_.Reset();
  revealFailed_ = false;
  revealRuns_ = false;
}

bool StabGroup::EnsureStabilisedInputPair(PixelSize size) {
  if (size == targets_.size && targets_.stabilised.Exists()) return true;
  // The reveal trail belongs to the old size: it is made again when next due.
  targets_.reveal.Release();
  // A new pair holds no history, so both warm-ups start over.
  stabilisationWarmUp_.Start();
  revealWarmUp_.Start();
  if (!targets_.stabilised.Recreate(size, GL_RGBA8)) {
    // With the size at 0 x 0, the next call tries the creation again.
    targets_.size = {};
    return false;
  }
  targets_.stabilised.Label("stabilised input");
  targets_.size = size;
  return true;
}

bool StabGroup::EnsureRevealPair() {
  if (!PrepareRevealProgram()) return false;
  if (targets_.reveal.Exists()) return true;
  // Made at targets_.size, so it relies on the stabilised pair existing.
  if (!targets_.reveal.Recreate(targets_.size, GL_RGBA8)) return false;
  targets_.reveal.Label("reveal field");
  revealWarmUp_.Start();
  return true;
}

// In: the current input, the previous stabilised picture. Out: the stabilised
// input pair; from now on the frame's current input.
GLuint StabGroup::StabPass(const ffglex::FFGLScreenQuad& quad, const StabFrame& frame) {
  PingPong& pair = targets_.stabilised;
  WarmUpCounter& warmUp = stabilisationWarmUp_;
  DrawPass(stabProgram_, quad, PassOutput::Into(pair.Next(), frame.host),
           {{"inputTexture", 0, frame.input}, {"prevTex", 1, pair.Newest().GetTexture()}},
           {{"amin", StabilisationAmin(frame.retention)}, {"warm", warmUp.Warm()}});
  // After the flip, Newest() is the picture just written, which the next frame reads as prevTex.
  pair.Flip();
  warmUp.Advance();
  return pair.Newest().GetTexture();
}

// In: the newest and the previous stabilised pictures, the previous trail.
// Out: the reveal pair, at the stabilised input's size.
void StabGroup::RevealPass(const ffglex::FFGLScreenQuad& quad, const StabFrame& frame) {
  const PingPong& stabilised = targets_.stabilised;
  PingPong& reveal = targets_.reveal;
  // texel is one pixel in UV: a 640 x 360 picture gives (1/640, 1/360).
  const PixelSize size = targets_.size;
  // After StabPass's flip, stabilised.Next() holds the previous frame's picture, so RevealPass
  // must follow StabPass.
  DrawPass(revealProgram_, quad, PassOutput::Into(reveal.Next(), frame.host),
           {{"curTex", 0, stabilised.Newest().GetTexture()},
            {"prevTex", 1, stabilised.Next().GetTexture()},
            {"histTex", 2, reveal.Newest().GetTexture()}},
           {{"texel", 1.0f / static_cast<float>(size.width), 1.0f / static_cast<float>(size.height)},
            {"thr", frame.revealThreshold},
            {"decay", frame.revealDecay},
            {"warm", RevealWarm(revealWarmUp_, stabilisationWarmUp_)}});
  reveal.Flip();
  revealWarmUp_.Advance();
}

}  // namespace kivfx
