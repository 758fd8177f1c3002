// The built plug-in loaded the way a host loads it: dlopen, then plugMain and
// SetLogCallback by name. Helpers pack the FFMixed inputs and read results.
// Header-only: the support library does not see the plug-in's sources.
#pragma once
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "ffgl/FFGLTypes.h"

namespace kivtest {

class LoadedPlugin {
 public:
  explicit LoadedPlugin(const std::string& path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      const char* reason = dlerror();
      error_ = "cannot load '" + path + "': " + (reason ? reason : "unknown reason");
      return;
    }
    plugMain_ = reinterpret_cast<PlugMainFunc>(dlsym(handle_, "plugMain"));
    setLogCallback_ = reinterpret_cast<SetLogCallbackFunc>(dlsym(handle_, "SetLogCallback"));
    if (plugMain_ == nullptr) error_ = path + " exports no plugMain";
  }
  ~LoadedPlugin() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  bool valid() const { return plugMain_ != nullptr; }
  const std::string& error() const { return error_; }
  SetLogCallbackFunc setLogCallback() const { return setLogCallback_; }

  FFMixed Call(uint32_t code, FFMixed input = Value(0), FFInstanceID instance = nullptr) const {
    return plugMain_(code, input, instance);
  }
  uint32_t CallValue(uint32_t code, uint32_t input = 0, FFInstanceID instance = nullptr) const {
    return Call(code, Value(input), instance).UIntValue;
  }
  uint32_t CallRecord(uint32_t code, const void* record, FFInstanceID instance = nullptr) const {
    return Call(code, Pointer(record), instance).UIntValue;
  }

  static FFMixed Value(uint32_t value) {
    FFMixed mixed;
    mixed.PointerValue = nullptr;
    mixed.UIntValue = value;
    return mixed;
  }
  static FFMixed Pointer(const void* pointer) {
    FFMixed mixed;
    mixed.PointerValue = const_cast<void*>(pointer);
    return mixed;
  }
  static uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
  }
  static float Float(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

 private:
  void* handle_ = nullptr;
  PlugMainFunc plugMain_ = nullptr;
  SetLogCallbackFunc setLogCallback_ = nullptr;
  std::string error_;
};

}  // namespace kivtest
