// ffglhost info PLUGIN [--json]
#include <cstdio>

#include "Arguments.h"
#include "Commands.h"
#include "commands/InfoReport.h"
#include "host/PluginDescription.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "system/HostError.h"
#include "system/HostPlatform.h"

namespace ffglhost::cli {

// Exactly one positional is accepted. With none, the message shows an example path. With extras,
// it names only the second positional.
std::string PluginArgument(const std::string& command, const std::vector<std::string>& positional) {
  if (positional.empty())
    throw UsageError(command + ": give the plug-in library, e.g. ffglhost " + command + " " + os::kExamplePluginPath);
  if (positional.size() > 1) throw UsageError(command + ": unexpected argument '" + positional[1] + "'; see 'ffglhost help'");
  return positional.front();
}

int RunInfo(const std::vector<std::string>& arguments) {
  const Arguments args("info", arguments, {{"json", false}});
  // Only --json is known to info, so any other option is a usage error before the library is
  // loaded.
  PluginLibrary library(PluginArgument("info", args.positional()));
  // Parameter information needs no GL context; the library is initialised as
  // a host would before asking.
  LibraryInitialisation initialisation(library);
  const PluginDescription info = ReadPluginDescription(library);
  initialisation.Release();
  // --json selects the JSON formatter; either form goes to standard output as it is.
  const std::string text = args.Has("json") ? FormatInfoJson(info) : FormatInfoText(info);
  std::fputs(text.c_str(), stdout);
  return 0;
}

}  // namespace ffglhost::cli
