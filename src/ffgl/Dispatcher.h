// Routes the host's plugMain calls: information from the registration record,
// parameter information from the prototype instance (created on demand), and
// everything else to live instances. A handle the dispatcher did not hand out
// is rejected without being dereferenced.
#pragma once
#include <memory>
#include <unordered_map>

#include "ffgl/FFGLPlugin.h"
#include "ffgl/FFGLTypes.h"
#include "ffgl/PluginInfo.h"

namespace ffgl {

class Dispatcher {
 public:
  // `info` may be null: then every call that needs the registration fails.
  explicit Dispatcher(const PluginInfo* info);
  // Frees memory only; instances the host never de-instantiated make no GL call.
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // One host call. Never throws; failures answer kFailure (or a null pointer
  // where the host reads a pointer that may be null).
  FFMixed Call(uint32_t functionCode, FFMixed input, FFInstanceID instanceID);

  bool HasPrototype() const { return prototype_ != nullptr; }
  size_t LiveInstanceCount() const { return instances_.size(); }

 private:
  FFMixed Dispatch(uint32_t functionCode, FFMixed input, FFInstanceID instanceID);
  FFMixed ParameterInformation(uint32_t functionCode, FFMixed input);
  FFMixed InstanceCall(uint32_t functionCode, FFMixed input, CFFGLPlugin& instance);
  FFMixed Instantiate(const FFGLViewportStruct* viewport);
  FFMixed DeInstantiate(FFInstanceID instanceID);
  // The prototype, created with the factory on first need; null when it cannot be.
  CFFGLPlugin* Prototype();
  // The live instance behind a handle, or null.
  CFFGLPlugin* Find(FFInstanceID instanceID) const;

  const PluginInfo* info_;
  PluginInfoStruct infoRecord_{};
  PluginExtendedInfoStruct extendedInfoRecord_{};
  std::unique_ptr<CFFGLPlugin> prototype_;
  std::unordered_map<FFInstanceID, std::unique_ptr<CFFGLPlugin>> instances_;
};

}  // namespace ffgl
