// Pass groups "hist", "pre" and "state": the effect memory an effect may
// switch on. The group owns its programs (the echo copy, the effect's pre and
// state programs and their uniform tables) and the EffectMemory that keeps
// the targets and decides what is due; its passes draw, and it binds the
// memory's pictures for the main pass. The pre and state stages are the
// effect's own programs, so they get the SDK's uniforms like the main program
// does. Like every GL holder here its destructor makes no GL call: Release()
// frees the programs and the targets in the GL release.
#pragma once
#include <GL/glew.h>

#include "ffgl/FFGLShader.h"
#include "framework/passes/memory/EffectMemory.h"
#include "framework/gl/EffectUniformTable.h"
#include "framework/passes/field/FieldTargets.h"
#include "framework/core/FrameReport.h"
#include "framework/passes/FrameValues.h"
#include "framework/gl/PassDraw.h"
#include "framework/gl/PassProgram.h"
#include "framework/core/PipelineEffect.h"
#include "framework/passes/memory/MemoryPrograms.h"

namespace kivfx {

// Which of the memory's targets Prepare made ready for this frame.
struct MemoryTargetsReady {
  bool echo = false;
  bool pre = false;
  bool state = false;
};

class MemoryGroup {
 public:
  explicit MemoryGroup(PipelineEffect& effect) : effect_(effect), config_(effect.Config()), quad_(effect.Quad()) {}
  MemoryGroup(const MemoryGroup&) = delete;
  MemoryGroup& operator=(const MemoryGroup&) = delete;

  // GL initialisation: the state program, the pre program and the echo copy,
  // each only when its feature is on; the pre and state programs are
  // completed like the main program (`vertex` is the SDK's effect vertex
  // text). The first failure ends it with false.
  bool Compile(const EffectProgramTexts& texts);

  // Before the frame binds anything: the echo slots, the pre target and the
  // state pair this frame draws into, each only when its feature is on (the
  // state step runs here too). Each pass below runs only when its target is
  // ready.
  MemoryTargetsReady Prepare(const FrameValues& frame);
  // "hist". In: the current input. Out: the echo slots due now (all of them on
  // a refill), each the visible input resampled to the slot size.
  void CaptureEcho(FrameBindings& bindings, const FrameValues& frame, FrameReport& report);
  // "pre". In: the frame's inputs. Out: the pre target, once per frame, at a
  // size bounded by the render height and the pre budget. The beat clock
  // without counting a new bar (`FrameValues::beatClockBeforeBar`).
  void PrePass(FrameBindings& bindings, const FrameValues& frame, const FieldTargets& fields, FrameReport& report);
  // "state". In: the frame's inputs, the newest state, the pre target. Out:
  // the state pair, stateIterations times; each draw reads the one before,
  // the first the previous frame's.
  void StatePasses(FrameBindings& bindings, const FrameValues& frame, const FieldTargets& fields,
                   FrameReport& report);
  // Main pass: preTex, stateTex and echoTex0..3 on their units of the table
  // (newest first), each only while its feature is on and its targets exist.
  void BindMainInputs(const FrameValues& frame, const EffectUniformTable& program, EffectInputs& inputs) const;

  // GL release: every program and target goes (EffectMemory::Release).
  void Release();

  EffectMemory& Memory() { return memory_; }
  const EffectMemory& Memory() const { return memory_; }

 private:
  PipelineEffect& effect_;
  const FXConfig& config_;              // the effect's, fixed once it is constructed
  const ffglex::FFGLScreenQuad& quad_;  // the effect's full-screen quad
  EffectMemory memory_;
  PassProgram<EchoCopyProgram> echoCopy_;  // only with an echo history
  ffglex::FFGLShader pre_;
  ffglex::FFGLShader state_;
  EffectUniformTable preUniforms_;
  EffectUniformTable stateUniforms_;
};

}  // namespace kivfx
