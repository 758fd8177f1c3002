// Routes the host's plugMain calls: information from the registration record,
// parameter information from the prototype instance (created on demand), and
// everything else to live instances. A handle the dispatcher did not hand out
// is rejected without being dereferenced.
//
// A host may call from several render threads at once, each with its own GL
// context and its own instances: the registry of instances and the prototype
// are guarded by one lock, held only while they are looked up or changed, never
// while an instance works (an instance is used by one thread at a time).
#pragma once
#include <memory>
#include <mutex>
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

  bool HasPrototype() const;
  size_t LiveInstanceCount() const;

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

  mutable std::mutex mutex_;  // guards prototype_ and instances_
  const PluginInfo* info_;
  PluginInfoStruct infoRecord_{};
  PluginExtendedInfoStruct extendedInfoRecord_{};
  std::unique_ptr<CFFGLPlugin> prototype_;
  std::unordered_map<FFInstanceID, std::unique_ptr<CFFGLPlugin>> instances_;
};

}  // namespace ffgl
