/*
 * Frees every GL program one instance holds, for the host's GL release, and resets each uniform
 * table to a default-constructed one.
 */
#include "framework/FrameworkPrograms.h"

namespace kivfx {

void FrameworkPrograms::ReleaseAll() {
  for (PassProgramBase* program : std::initializer_list<PassProgramBase*>{
           &mask, &blur, &motion, &physDiff, &phys, &stab, &fieldStab, &inertia, &reveal, &copy, &echoCopy})
    program->Release();
  for (ffglex::FFGLShader* program : {&pre, &state, &leanTaps, &leanField}) program->ReleaseProgram();
  // The tables were located on the programs just released, so they are emptied with them.
  for (EffectUniformTable* uniforms :
       {&mainUniforms, &preUniforms, &stateUniforms, &leanTapsUniforms, &leanFieldUniforms})
    *uniforms = EffectUniformTable{};
}

}  // namespace kivfx
