// ffglhost: loads an FFGL 2.x effect plug-in headless and shows its info,
// renders frames through it, or measures it.
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "system/HostError.h"
#include "system/HostPlatform.h"
#include "kiv/Version.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments = ffglhost::os::CommandLineArguments(argc, argv);
  if (arguments.empty()) {
    ffglhost::cli::PrintShortUsage();
    return 2;
  }
  if (arguments.front() == "--version") {
    std::printf("ffglhost %s\n", kiv::kVersionText);
    return 0;
  }
  // "--help" or "-h" anywhere shows the help: the command's, after a command.
  for (const std::string& argument : arguments)
    if (argument == "--help" || argument == "-h") {
      if (!ffglhost::cli::PrintCommandHelp(arguments.front())) ffglhost::cli::PrintUsage();
      return 0;
    }
  // "--info" anywhere stands for the info subcommand.
  std::string command = arguments.front();
  for (size_t i = 0; i < arguments.size(); ++i)
    if (arguments[i] == "--info") {
      arguments.erase(arguments.begin() + static_cast<long>(i));
      command = "info";
      arguments.insert(arguments.begin(), command);
      break;
    }
  arguments.erase(arguments.begin());
  try {
    if (command == "info") return ffglhost::cli::RunInfo(arguments);
    if (command == "render") return ffglhost::cli::RunRender(arguments);
    if (command == "bench") return ffglhost::cli::RunBench(arguments);
    if (command == "sheet") return ffglhost::cli::RunSheet(arguments);
    if (command == "validate") return ffglhost::cli::RunValidate(arguments);
    if (command == "preview") return ffglhost::cli::RunPreview(arguments);
    if (command == "soak") return ffglhost::cli::RunSoak(arguments);
    // Not for users: the validator starts this for one check where it cannot fork.
    if (command == "validate-check") return ffglhost::cli::RunValidateCheck(arguments);
    if (command == "help") {
      if (arguments.empty()) {
        ffglhost::cli::PrintUsage();
        return 0;
      }
      if (arguments.size() == 1 && ffglhost::cli::PrintCommandHelp(arguments.front())) return 0;
      throw ffglhost::UsageError("no help for '" + arguments.front() + "'; the commands are " +
                                 ffglhost::cli::CommandList());
    }
    throw ffglhost::UsageError("unknown command '" + command + "'; use " + ffglhost::cli::CommandList() +
                               " (see 'ffglhost help')");
  } catch (const ffglhost::UsageError& error) {
    std::fprintf(stderr, "ffglhost: %s\n", error.what());
    return ffglhost::kExitUsage;
  } catch (const ffglhost::NotInThisBuild& error) {
    std::fprintf(stderr, "ffglhost: %s\n", error.what());
    return ffglhost::kExitNotInThisBuild;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ffglhost: %s\n", error.what());
    return ffglhost::kExitFailure;
  }
}
