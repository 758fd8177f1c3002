// The dispatch behind the exported plugMain: routes FFGL function codes to the
// registration record, the prototype instance and the instances.
#pragma once
#include "ffgl/FFGLTypes.h"

namespace ffgl {

FFMixed PluginMain(uint32_t functionCode, FFMixed input, FFInstanceID instanceID);
void SetLogCallback(void (*log)(char*));

}  // namespace ffgl
