#include "framework/FrameworkPrograms.h"

namespace kivfx {

void FrameworkPrograms::ReleaseAll() {
  for (ffglex::FFGLShader* program : {&mask, &blur, &motion, &physDiff, &phys, &stab, &fieldStab, &inertia, &reveal,
                                      &copy, &echoCopy, &pre, &state, &leanTaps, &leanField})
    program->ReleaseProgram();
}

}  // namespace kivfx
