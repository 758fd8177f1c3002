// Pass groups "hist", "pre" and "state": the effect memory an effect may
// switch on. The group owns its programs (the echo copy, the effect's pre and
// state programs and their uniform tables) and the EffectMemory that keeps
// the targets and decides what is due; its passes draw, and it binds the
// memory's pictures for the main pass. The pre and state stages are the
// effect's own programs, so they get the SDK's uniforms like the main program
// does. Like every GL holder here its destructor makes no GL call: Release()
// frees the programs and the targets in the GL release.
//
// Passes: Pass::EchoCapture, Pass::Pre, Pass::State. Publishes
// Texture::EchoSlots (with FrameTextures::echo), Texture::Pre and
// Texture::State (with FrameTextures::stateDt).
#pragma once
#include <GL/glew.h>

#include "ffgl/FFGLShader.h"
#include "framework/core/PipelineEffect.h"
#include "framework/gl/EffectUniformTable.h"
#include "framework/gl/PassDraw.h"
#include "framework/gl/PassProgram.h"
#include "framework/passes/FrameGroup.h"
#include "framework/passes/memory/EffectMemory.h"
#include "framework/passes/memory/MemoryPrograms.h"

namespace kivfx {

class MemoryGroup final : public FrameGroup {
 public:
  explicit MemoryGroup(PipelineEffect& effect) : effect_(effect), config_(effect.Config()), quad_(effect.Quad()) {}

  // GL initialisation: the state program, the pre program and the echo copy,
  // each only when its feature is on; the pre and state programs are
  // completed like the main program (`vertex` is the SDK's effect vertex
  // text). The first failure ends it with false.
  bool Compile(const EffectProgramTexts& texts);

  // The echo slots, the pre target and the state pair, each when the list
  // has its pass (the state clock steps here too), at the plan's sizes.
  void Prepare(FramePreparation& preparation) override;
  // "hist": the echo slots due now (all of them on a refill), each the
  // visible frame input resampled to the slot size.
  // "pre": the pre target, once per frame; the beat clock without counting a
  // new bar (`FrameValues::beatClockBeforeBar`).
  // "state": the state pair, stateIterations times; each draw reads the one
  // before, the first the previous frame's.
  // After "state": the handles the main pass reads (echo slots newest first,
  // the pre target, the newest state), each while its target exists.
  void Draw(PassGroup label, FrameDraw& draw) override;
  // GL release: every program and target goes (EffectMemory::Release).
  void Release() override;

  EffectMemory& Memory() { return memory_; }
  const EffectMemory& Memory() const { return memory_; }

 private:
  void CaptureEcho(FrameDraw& draw);
  void PrePass(FrameDraw& draw);
  void StatePasses(FrameDraw& draw);
  void Publish(FrameDraw& draw) const;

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
