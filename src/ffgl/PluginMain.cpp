#include "ffgl/PluginMain.h"

#include <atomic>

#include "ffgl/Dispatcher.h"
#include "ffgl/PluginInfo.h"

namespace ffgl {

namespace {

std::atomic<LogFunction> hostLog{nullptr};  // a host may set it from any thread

// Created at the first call and never destroyed: a host may still call while
// the process shuts down.
Dispatcher& LibraryDispatcher() {
  static Dispatcher* dispatcher = new Dispatcher(RegisteredPlugin());
  return *dispatcher;
}

}  // namespace

FFMixed PluginMain(uint32_t functionCode, FFMixed input, FFInstanceID instanceID) {
  try {
    return LibraryDispatcher().Call(functionCode, input, instanceID);
  } catch (...) {
    FFMixed failure;
    failure.PointerValue = nullptr;
    failure.UIntValue = kFailure;
    return failure;
  }
}

void SetLogCallback(LogFunction log) { hostLog = log; }

LogFunction HostLogCallback() { return hostLog; }

}  // namespace ffgl
