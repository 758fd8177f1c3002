// ffglhost: loads an FFGL 2.x effect plug-in headless and shows its info,
// renders frames through it, or measures it.
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "HostError.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.empty()) {
    ffglhost::cli::PrintUsage();
    return 2;
  }
  // "--help" or "-h" anywhere shows the usage, as a user would expect.
  for (const std::string& argument : arguments)
    if (argument == "--help" || argument == "-h") {
      ffglhost::cli::PrintUsage();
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
    if (command == "help") {
      ffglhost::cli::PrintUsage();
      return 0;
    }
    throw ffglhost::UsageError("unknown command '" + command +
                               "'; use info, render, bench, sheet, preview or validate (see 'ffglhost help')");
  } catch (const ffglhost::UsageError& error) {
    std::fprintf(stderr, "ffglhost: %s\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ffglhost: %s\n", error.what());
    return 1;
  }
}
