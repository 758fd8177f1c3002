/*
 * Runs the "stab" group's frame. Prepare first updates the warm-up counters from the group's
 * activity, then makes the stabilised pair at the stabilised input size and, when the list has the
 * reveal, the reveal pair at that same size. Draw then runs the stabilisation pass before the
 * reveal pass, because the reveal reads both stabilised pictures. Both pairs share the one stored
 * size in `targets_`, and a size change drops the reveal trail and restarts both warm-ups.
 */
#include "framework/passes/stab/StabGroup.h"

namespace kivfx {

void StabTargets::Release() {
  stabilised.Release();
  reveal.Release();
  size = {};
}

void StabGroup::Prepare(FramePreparation& preparation) {
  const FrameValues& frame = preparation.frame;
  // Warm-ups restart from the activity decision even in frames where the passes do not run, so a
  // group switched back on starts with no stale history.
  const StabDecision decision = activity_.Decide(frame.scope, frame.edgeSmooth, frame.revealDue);
  if (decision.resetStabilisationWarmUp) stabilisationWarmUp_.Start();
  if (decision.resetRevealWarmUp) revealWarmUp_.Start();
  if (!frame.passes.Runs(Pass::Stab)) return;
  if (!EnsureStabilisedInputPair(frame.Size(SizeRule::StabilisedInput))) {
    preparation.switches.OffForFrame(Feature::Stabilisation);
    return;
  }
  if (!frame.passes.Runs(Pass::Reveal)) return;
  // A compile failure lasts until the GL release, while a failure to make the reveal pair only
  // drops the reveal for this frame.
  if (!CompileReveal()) {
    preparation.switches.OffUntilRelease(Feature::Reveal);
  } else if (!EnsureRevealPair()) {
    preparation.switches.OffForFrame(Feature::Reveal);
  }
}

void StabGroup::Draw(PassGroup, FrameDraw& draw) {
  const PassList& passes = draw.frame.passes;
  if (passes.Runs(Pass::Stab)) StabPass(draw);
  if (passes.Runs(Pass::Reveal)) RevealPass(draw);
  // The trail as it stands, drawn now or kept from an earlier frame.
  const ffglex::FFGLFBO& reveal = targets_.reveal.Newest();
  // Published every frame, even when the reveal did not run, so readers get the last trail kept.
  draw.textures.Publish(Texture::Reveal, {reveal.GetTexture(), 0, targets_.size});
}

void StabGroup::Release() {
  stabProgram_.Release();
  revealProgram_.Release();
  targets_.Release();
  activity_.Reset();
}

bool StabGroup::EnsureStabilisedInputPair(PixelSize size) {
  // Same size and an existing pair means nothing to make; after a failed attempt the size is 0 x
  // 0, so the next frame tries again.
  if (size == targets_.size && targets_.stabilised.Exists()) return true;
  // The reveal trail belongs to the old size: it is made again when next due.
  targets_.reveal.Release();
  // New targets hold no history, so both warm-ups count from zero.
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
  if (targets_.reveal.Exists()) return true;
  // Uses the size the stabilised pair was just made at.
  if (!targets_.reveal.Recreate(targets_.size, GL_RGBA8)) return false;
  targets_.reveal.Label("reveal field");
  revealWarmUp_.Start();
  return true;
}

// In: the host's input, the previous stabilised picture. Out: the stabilised
// input pair; from now on the frame's input.
void StabGroup::StabPass(FrameDraw& draw) {
  PingPong& pair = targets_.stabilised;
  WarmUpCounter& warmUp = stabilisationWarmUp_;
  using P = StabProgram;
  DrawPass(draw.bindings, stabProgram_, draw.quad, PassTarget::Into(pair.Next()),
           {{P::kInputTexture, draw.textures[Texture::HostInput].texture}, {P::kPrevTex, pair.Newest().GetTexture()}},
           {{P::kAmin, StabilisationAmin(draw.frame.retention)}, {P::kWarm, warmUp.Warm()}});
  // The pass drew into Next while reading Newest as the previous picture; flipping makes the new
  // picture Newest.
  pair.Flip();
  warmUp.Advance();
  const TextureHandle stabilised{pair.Newest().GetTexture(), 0, targets_.size};
  draw.textures.Publish(Texture::StabilisedInput, stabilised);
  // From here on, later groups reading the frame input get the stabilised picture instead of the
  // host's.
  draw.textures.Publish(Texture::FrameInput, stabilised);
}

// In: the newest and the previous stabilised pictures, the previous trail.
// Out: the reveal pair, at the stabilised input's size.
void StabGroup::RevealPass(FrameDraw& draw) {
  const PingPong& stabilised = targets_.stabilised;
  PingPong& reveal = targets_.reveal;
  const PixelSize size = targets_.size;
  using P = RevealProgram;
  DrawPass(draw.bindings, revealProgram_, draw.quad, PassTarget::Into(reveal.Next()),
           {{P::kCurTex, stabilised.Newest().GetTexture()},
            {P::kPrevTex, stabilised.Next().GetTexture()},
            {P::kHistTex, reveal.Newest().GetTexture()}},
           {{P::kTexel, 1.0f / static_cast<float>(size.width), 1.0f / static_cast<float>(size.height)},
            {P::kThr, draw.frame.revealThreshold},
            {P::kDecay, draw.frame.revealDecay},
            {P::kWarm, RevealWarm(revealWarmUp_, stabilisationWarmUp_)}});
  reveal.Flip();
  revealWarmUp_.Advance();
}

}  // namespace kivfx
