#include "framework/passes/stab/StabGroup.h"

namespace kivfx {

void StabTargets::Release() {
  stabilised.Release();
  reveal.Release();
  size = {};
}

bool StabGroup::PrepareRevealProgram() {
  if (!revealProgram_.IsReady() && !revealFailed_) {
    if (!revealProgram_.Compile()) {
      revealFailed_ = true;  // no reveal until the GL release
    }
  }
  return revealProgram_.IsReady();
}

bool StabGroup::Prepare(const StabFrame& frame) {
  revealRuns_ = false;
  const StabDecision decision = activity_.Decide(frame.scope, frame.edgeSmooth, frame.revealDue);
  if (decision.resetStabilisationWarmUp) stabilisationWarmUp_.Start();
  if (decision.resetRevealWarmUp) revealWarmUp_.Start();
  if (!decision.runs || !EnsureStabilisedInputPair(frame.size)) return false;
  revealRuns_ = frame.revealDue && EnsureRevealPair();
  return true;
}

GLuint StabGroup::Render(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const StabFrame& frame,
                         FrameReport& report) {
  const GLuint stabilised = StabPass(bindings, quad, frame);
  report.stabilisation = true;
  if (revealRuns_) {
    RevealPass(bindings, quad, frame);
    report.reveal = true;
  }
  return stabilised;
}

void StabGroup::Release() {
  stabProgram_.Release();
  revealProgram_.Release();
  targets_.Release();
  activity_.Reset();
  revealFailed_ = false;
  revealRuns_ = false;
}

bool StabGroup::EnsureStabilisedInputPair(PixelSize size) {
  if (size == targets_.size && targets_.stabilised.Exists()) return true;
  // The reveal trail belongs to the old size: it is made again when next due.
  targets_.reveal.Release();
  stabilisationWarmUp_.Start();
  revealWarmUp_.Start();
  if (!targets_.stabilised.Recreate(size, GL_RGBA8)) {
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
  if (!targets_.reveal.Recreate(targets_.size, GL_RGBA8)) return false;
  targets_.reveal.Label("reveal field");
  revealWarmUp_.Start();
  return true;
}

// In: the current input, the previous stabilised picture. Out: the stabilised
// input pair; from now on the frame's current input.
GLuint StabGroup::StabPass(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const StabFrame& frame) {
  PingPong& pair = targets_.stabilised;
  WarmUpCounter& warmUp = stabilisationWarmUp_;
  using P = StabProgram;
  DrawPass(bindings, stabProgram_, quad, PassTarget::Into(pair.Next()),
           {{P::kInputTexture, frame.input}, {P::kPrevTex, pair.Newest().GetTexture()}},
           {{P::kAmin, StabilisationAmin(frame.retention)}, {P::kWarm, warmUp.Warm()}});
  pair.Flip();
  warmUp.Advance();
  return pair.Newest().GetTexture();
}

// In: the newest and the previous stabilised pictures, the previous trail.
// Out: the reveal pair, at the stabilised input's size.
void StabGroup::RevealPass(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad, const StabFrame& frame) {
  const PingPong& stabilised = targets_.stabilised;
  PingPong& reveal = targets_.reveal;
  const PixelSize size = targets_.size;
  using P = RevealProgram;
  DrawPass(bindings, revealProgram_, quad, PassTarget::Into(reveal.Next()),
           {{P::kCurTex, stabilised.Newest().GetTexture()},
            {P::kPrevTex, stabilised.Next().GetTexture()},
            {P::kHistTex, reveal.Newest().GetTexture()}},
           {{P::kTexel, 1.0f / static_cast<float>(size.width), 1.0f / static_cast<float>(size.height)},
            {P::kThr, frame.revealThreshold},
            {P::kDecay, frame.revealDecay},
            {P::kWarm, RevealWarm(revealWarmUp_, stabilisationWarmUp_)}});
  reveal.Flip();
  revealWarmUp_.Advance();
}

}  // namespace kivfx
