// Pass group "stab": the input stabilisation smooths the input's alpha over
// time at input resolution and then stands in for the input for the rest of
// the frame; the reveal pass keeps a motion trail at the same size.
#include "framework/FXBase.h"
#include "framework/passes/PassTexts.h"

using kivfx::DrawPass;
using kivfx::FrameValues;
using kivfx::PassOutput;

bool FXBase::DecideStabGroup(const FrameValues& frame) {
  const kivfx::StabDecision decision = pipeline_.stabActivity.Decide(frame.scope, frame.edgeSmooth, frame.revealDue);
  if (decision.resetStabilisationWarmUp) pipeline_.warmUps.stabilisation.Start();
  if (decision.resetRevealWarmUp) pipeline_.warmUps.reveal.Start();
  return decision.runs;
}

void FXBase::RunStabGroup(FrameValues& frame) {
  if (!EnsureStabilisedInputPair(frame.stabilisedInputSize)) return;
  const bool reveal = frame.revealDue && EnsureRevealPair();
  StabPass(frame);
  if (reveal) RevealPass(frame);
}

bool FXBase::EnsureStabilisedInputPair(kivfx::PixelSize size) {
  kivfx::StabTargets& stab = pipeline_.stab;
  if (size == stab.size && stab.stabilised.Exists()) return true;
  // The reveal trail belongs to the old size: it is made again when next due.
  stab.reveal.Release();
  pipeline_.warmUps.stabilisation.Start();
  pipeline_.warmUps.reveal.Start();
  if (!stab.stabilised.Recreate(size, GL_RGBA8)) {
    stab.size = {};
    return false;
  }
  stab.stabilised.Label("stabilised input");
  stab.size = size;
  return true;
}

bool FXBase::EnsureRevealPair() {
  ffglex::FFGLShader& program = programs_.reveal;
  if (!program.IsReady() && !pipeline_.revealFailed) {
    if (program.CompileProgram(kQuadVS, kRevealFS)) {
      program.Label("reveal");
    } else {
      pipeline_.revealFailed = true;  // no reveal until the GL release
    }
  }
  if (!program.IsReady()) return false;
  kivfx::StabTargets& stab = pipeline_.stab;
  if (stab.reveal.Exists()) return true;
  if (!stab.reveal.Recreate(stab.size, GL_RGBA8)) return false;
  stab.reveal.Label("reveal field");
  pipeline_.warmUps.reveal.Start();
  return true;
}

// In: the current input, the previous stabilised picture. Out: the stabilised
// input pair; from now on the frame's current input.
void FXBase::StabPass(FrameValues& frame) {
  kivfx::PingPong& pair = pipeline_.stab.stabilised;
  kivfx::WarmUpCounter& warmUp = pipeline_.warmUps.stabilisation;
  DrawPass(programs_.stab, quad, PassOutput::Into(pair.Next()),
           {{"inputTexture", 0, frame.currentInput}, {"prevTex", 1, pair.Newest().GetTexture()}},
           {{"amin", kivfx::StabilisationAmin(frame.retention)}, {"warm", warmUp.Warm()}});
  pair.Flip();
  warmUp.Advance();
  frame.currentInput = pair.Newest().GetTexture();
  pipeline_.lastFrame.stabilisation = true;
}

// In: the newest and the previous stabilised pictures, the previous trail.
// Out: the reveal pair, at the stabilised input's size.
void FXBase::RevealPass(const FrameValues& frame) {
  const kivfx::PingPong& stabilised = pipeline_.stab.stabilised;
  kivfx::PingPong& reveal = pipeline_.stab.reveal;
  const kivfx::PixelSize size = pipeline_.stab.size;
  const kivfx::WarmUps& warmUps = pipeline_.warmUps;
  DrawPass(programs_.reveal, quad, PassOutput::Into(reveal.Next()),
           {{"curTex", 0, stabilised.Newest().GetTexture()},
            {"prevTex", 1, stabilised.Next().GetTexture()},
            {"histTex", 2, reveal.Newest().GetTexture()}},
           {{"texel", 1.0f / static_cast<float>(size.width), 1.0f / static_cast<float>(size.height)},
            {"thr", frame.revealThreshold},
            {"decay", frame.revealDecay},
            {"warm", kivfx::RevealWarm(warmUps.reveal, warmUps.stabilisation)}});
  reveal.Flip();
  pipeline_.warmUps.reveal.Advance();
  pipeline_.lastFrame.reveal = true;
}
