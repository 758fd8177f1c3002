// The registration record of a plug-in library: what the host reads with the
// info calls, and the factory that creates instances.
#pragma once
#include "ffgl/FFGLPlugin.h"
#include "ffgl/FFGLTypes.h"

namespace ffgl {

// Creates one instance with its parameter list; null when it cannot.
using PluginFactory = CFFGLPlugin* (*)();

struct PluginInfo {
  PluginFactory factory;
  const char* uniqueId;  // 4 characters, no terminator needed
  const char* name;      // cut at 16 characters
  uint32_t apiMajorVersion;
  uint32_t apiMinorVersion;
  uint32_t pluginMajorVersion;
  uint32_t pluginMinorVersion;
  uint32_t type;  // ffgl::PluginType
  const char* description;
  const char* about;

  // The records as the host reads them (codes 0 and 13).
  PluginInfoStruct InfoRecord() const;
  PluginExtendedInfoStruct ExtendedInfoRecord() const;
};

// The one registration of this library, defined by the plug-in beside its
// effects; null would make every instantiation fail.
const PluginInfo* RegisteredPlugin();

}  // namespace ffgl
