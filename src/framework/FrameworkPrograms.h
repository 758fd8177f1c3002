// The framework's pass programs and the effect's pre, state and lean main
// programs of one instance. The frame pipeline owns them and compiles them in
// a fixed order at GL initialisation; each pass group draws with its own.
#pragma once
#include "ffgl/FFGLShader.h"
#include "framework/EffectUniformTable.h"
#include "framework/PassProgram.h"
#include "framework/passes/PassPrograms.h"

namespace kivfx {

struct FrameworkPrograms {
  PassProgram<MaskProgram> mask;
  PassProgram<BlurProgram> blur;
  PassProgram<MotionProgram> motion;
  PassProgram<PhysDiffProgram> physDiff;
  PassProgram<PhysProgram> phys;
  PassProgram<StabProgram> stab;
  PassProgram<FieldStabProgram> fieldStab;
  PassProgram<InertiaProgram> inertia;
  PassProgram<RevealProgram> reveal;      // with motion reveal; a failure switches reveal off
  PassProgram<CopyProgram> copy;          // scaled drawing; a failure draws at full size
  PassProgram<EchoCopyProgram> echoCopy;  // only with an echo history
  ffglex::FFGLShader pre;
  ffglex::FFGLShader state;
  // Lean variants of the effect's main program (kivfx::MainVariant); a
  // variant that failed to compile leaves the full program drawing.
  ffglex::FFGLShader leanTaps;
  ffglex::FFGLShader leanField;  // only with the generic inertia
  // The uniforms of the effect programs above and of the main program,
  // located once after each links.
  EffectUniformTable mainUniforms;
  EffectUniformTable preUniforms;
  EffectUniformTable stateUniforms;
  EffectUniformTable leanTapsUniforms;
  EffectUniformTable leanFieldUniforms;

  void ReleaseAll();
};

}  // namespace kivfx
