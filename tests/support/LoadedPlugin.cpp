/*
 * Loads a plug-in library, reporting a load failure through error() instead of throwing, then
 * looks up its SetLogCallback export.
 */
#include "LoadedPlugin.h"

#include "system/HostError.h"

namespace kivtest {

LoadedPlugin::LoadedPlugin(const std::string& path) {
  try {
    library_ = std::make_unique<ffglhost::PluginLibrary>(path);
  } catch (const ffglhost::HostError& error) {
    error_ = error.what();
    return;
  }
  setLogCallback_ = reinterpret_cast<SetLogCallbackFunc>(library_->FindSymbol("SetLogCallback"));
}

}  // namespace kivtest
