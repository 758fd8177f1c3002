// Pass group "stab": the input stabilisation smooths the input's alpha over
// time at input resolution and then stands in for the input for the rest of
// the frame; the reveal pass keeps a motion trail at the same size.
#include "framework/FramePipeline.h"
#include "framework/passes/PassTexts.h"

namespace kivfx {

bool FramePipeline::DecideStabGroup(const FrameValues& frame) {
  const kivfx::StabDecision decision = state_.stabActivity.Decide(frame.scope, frame.edgeSmooth, frame.revealDue);
  if (decision.resetStabilisationWarmUp) state_.warmUps.stabilisation.Start();
  if (decision.resetRevealWarmUp) state_.warmUps.reveal.Start();
  return decision.runs;
}

void FramePipeline::RunStabGroup(FrameValues& frame) {
  if (!EnsureStabilisedInputPair(frame.stabilisedInputSize)) return;
  const bool reveal = frame.revealDue && EnsureRevealPair();
  StabPass(frame);
  if (reveal) RevealPass(frame);
}

bool FramePipeline::EnsureStabilisedInputPair(kivfx::PixelSize size) {
  kivfx::StabTargets& stab = state_.stab;
  if (size == stab.size && stab.stabilised.Exists()) return true;
  // The reveal trail belongs to the old size: it is made again when next due.
  stab.reveal.Release();
  state_.warmUps.stabilisation.Start();
  state_.warmUps.reveal.Start();
  if (!stab.stabilised.Recreate(size, GL_RGBA8)) {
    stab.size = {};
    return false;
  }
  stab.stabilised.Label("stabilised input");
  stab.size = size;
  return true;
}

bool FramePipeline::EnsureRevealPair() {
  ffglex::FFGLShader& program = programs_.reveal;
  if (!program.IsReady() && !state_.revealFailed) {
    if (program.CompileProgram(kQuadVS, kRevealFS)) {
      program.Label("reveal");
    } else {
      state_.revealFailed = true;  // no reveal until the GL release
    }
  }
  if (!program.IsReady()) return false;
  kivfx::StabTargets& stab = state_.stab;
  if (stab.reveal.Exists()) return true;
  if (!stab.reveal.Recreate(stab.size, GL_RGBA8)) return false;
  stab.reveal.Label("reveal field");
  state_.warmUps.reveal.Start();
  return true;
}

// In: the current input, the previous stabilised picture. Out: the stabilised
// input pair; from now on the frame's current input.
void FramePipeline::StabPass(FrameValues& frame) {
  kivfx::PingPong& pair = state_.stab.stabilised;
  kivfx::WarmUpCounter& warmUp = state_.warmUps.stabilisation;
  DrawPass(programs_.stab, quad_, PassOutput::Into(pair.Next(), frame.Host()),
           {{"inputTexture", 0, frame.currentInput}, {"prevTex", 1, pair.Newest().GetTexture()}},
           {{"amin", kivfx::StabilisationAmin(frame.retention)}, {"warm", warmUp.Warm()}});
  pair.Flip();
  warmUp.Advance();
  frame.currentInput = pair.Newest().GetTexture();
  state_.lastFrame.stabilisation = true;
}

// In: the newest and the previous stabilised pictures, the previous trail.
// Out: the reveal pair, at the stabilised input's size.
void FramePipeline::RevealPass(const FrameValues& frame) {
  const kivfx::PingPong& stabilised = state_.stab.stabilised;
  kivfx::PingPong& reveal = state_.stab.reveal;
  const kivfx::PixelSize size = state_.stab.size;
  const kivfx::WarmUps& warmUps = state_.warmUps;
  DrawPass(programs_.reveal, quad_, PassOutput::Into(reveal.Next(), frame.Host()),
           {{"curTex", 0, stabilised.Newest().GetTexture()},
            {"prevTex", 1, stabilised.Next().GetTexture()},
            {"histTex", 2, reveal.Newest().GetTexture()}},
           {{"texel", 1.0f / static_cast<float>(size.width), 1.0f / static_cast<float>(size.height)},
            {"thr", frame.revealThreshold},
            {"decay", frame.revealDecay},
            {"warm", kivfx::RevealWarm(warmUps.reveal, warmUps.stabilisation)}});
  reveal.Flip();
  state_.warmUps.reveal.Advance();
  state_.lastFrame.reveal = true;
}

}  // namespace kivfx
