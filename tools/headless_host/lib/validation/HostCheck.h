// The fixture of every check that drives instances: a GL context made
// current, the plug-in's library loaded and initialised (code 34) for the
// check's lifetime, de-initialised (code 2) and unloaded at its end. The
// strict host (StrictHost.h) is built on it.
#pragma once
#include "host/HostContext.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "validation/ValidationChecks.h"

namespace ffglhost {

struct HostCheck {
  // Throws HostError when there is no context, the library does not load or
  // it refuses to initialise.
  explicit HostCheck(const CheckContext& context);
  HostCheck(const HostCheck&) = delete;
  HostCheck& operator=(const HostCheck&) = delete;

  HostContext gl;
  PluginLibrary library;
  LibraryInitialisation initialised;
};

}  // namespace ffglhost
