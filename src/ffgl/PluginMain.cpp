#include "ffgl/PluginMain.h"

namespace ffgl {

FFMixed PluginMain(uint32_t, FFMixed, FFInstanceID) {
  FFMixed result;
  result.UIntValue = kFailure;
  return result;
}

void SetLogCallback(void (*)(char*)) {}

}  // namespace ffgl
