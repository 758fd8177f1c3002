#include "LoadedPlugin.h"

#include <dlfcn.h>

#include "HostError.h"

namespace kivtest {

LoadedPlugin::LoadedPlugin(const std::string& path) {
  try {
    library_ = std::make_unique<ffglhost::PluginLibrary>(path);
  } catch (const ffglhost::HostError& error) {
    error_ = error.what();
    return;
  }
  // The loader keeps its handle; a second, non-loading open finds the same library.
  if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    setLogCallback_ = reinterpret_cast<SetLogCallbackFunc>(dlsym(handle, "SetLogCallback"));
    dlclose(handle);
  }
}

}  // namespace kivtest
