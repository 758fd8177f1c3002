// The library's only two exported symbols.
#include "ffgl/FFGLTypes.h"
#include "ffgl/PluginMain.h"

#if defined(_WIN32)
// On Windows the symbol is exported from the DLL with an unmangled C name.
#define FF_EXPORT extern "C" __declspec(dllexport)
#else
// Elsewhere, default visibility keeps it exported even when other symbols are hidden.
#define FF_EXPORT extern "C" __attribute__((visibility("default")))
#endif

FF_EXPORT FFMixed FF_CALL plugMain(uint32_t functionCode, FFMixed input, FFInstanceID instanceID) {
  return ffgl::PluginMain(functionCode, input, instanceID);
}

FF_EXPORT void SetLogCallback(void (*log)(char*)) { ffgl::SetLogCallback(log); }
