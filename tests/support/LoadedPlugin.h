// The built plug-in loaded the way a host loads it (through the headless
// host's loader), with the shorthands plug-in tests use.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "host/PluginLibrary.h"

namespace kivtest {

class LoadedPlugin {
 public:
  // On failure valid() is false and error() says why.
  explicit LoadedPlugin(const std::string& path);

  bool valid() const { return library_ != nullptr; }
  const std::string& error() const { return error_; }
  // The library's SetLogCallback export, or null.
  SetLogCallbackFunc setLogCallback() const { return setLogCallback_; }

  FFMixed Call(uint32_t code, FFMixed input = ffglhost::MixedValue(0), FFInstanceID instance = nullptr) const {
    return library_->CallUnobserved(code, input, instance);
  }
  uint32_t CallValue(uint32_t code, uint32_t input = 0, FFInstanceID instance = nullptr) const {
    return Call(code, ffglhost::MixedValue(input), instance).UIntValue;
  }
  uint32_t CallRecord(uint32_t code, const void* record, FFInstanceID instance = nullptr) const {
    return Call(code, ffglhost::MixedPointer(record), instance).UIntValue;
  }

 private:
  std::unique_ptr<ffglhost::PluginLibrary> library_;
  SetLogCallbackFunc setLogCallback_ = nullptr;
  std::string error_;
};

}  // namespace kivtest
