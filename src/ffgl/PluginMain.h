// The dispatch behind the exported plugMain: routes FFGL function codes to the
// registration record, the prototype instance and the instances.
#pragma once
#include "ffgl/FFGLTypes.h"

namespace ffgl {

using LogFunction = void (*)(char*);

FFMixed PluginMain(uint32_t functionCode, FFMixed input, FFInstanceID instanceID);

// The host's log function is kept for the process; no message is sent to it
// (errors go to the debug output and standard output).
void SetLogCallback(LogFunction log);
LogFunction HostLogCallback();

}  // namespace ffgl
