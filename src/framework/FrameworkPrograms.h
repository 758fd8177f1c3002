// The framework's pass programs and the effect's pre, state and lean main
// programs of one instance. The frame pipeline owns them and compiles them in
// a fixed order at GL initialisation; each pass group draws with its own.
#pragma once
#include "ffgl/FFGLShader.h"

namespace kivfx {

struct FrameworkPrograms {
  ffglex::FFGLShader mask;
  ffglex::FFGLShader blur;
  ffglex::FFGLShader motion;
  ffglex::FFGLShader physDiff;
  ffglex::FFGLShader phys;
  ffglex::FFGLShader stab;
  ffglex::FFGLShader fieldStab;
  ffglex::FFGLShader inertia;
  ffglex::FFGLShader reveal;    // with motion reveal; a failure switches reveal off
  ffglex::FFGLShader copy;      // scaled drawing; a failure draws at full size
  ffglex::FFGLShader echoCopy;  // only with an echo history
  ffglex::FFGLShader pre;
  ffglex::FFGLShader state;
  // Lean variants of the effect's main program (kivfx::MainVariant); a
  // variant that failed to compile leaves the full program drawing.
  ffglex::FFGLShader leanTaps;
  ffglex::FFGLShader leanField;  // only with the generic inertia

  void ReleaseAll();
};

}  // namespace kivfx
