// The subcommands of ffglhost. Each returns the process exit code and throws
// UsageError (exit 2), NotInThisBuild (exit 69) or HostError (exit 1) for the
// one error line.
#pragma once
#include <string>
#include <vector>

namespace ffglhost::cli {

int RunInfo(const std::vector<std::string>& arguments);
int RunRender(const std::vector<std::string>& arguments);
int RunBench(const std::vector<std::string>& arguments);
int RunSheet(const std::vector<std::string>& arguments);
int RunValidate(const std::vector<std::string>& arguments);
int RunSoak(const std::vector<std::string>& arguments);
// One check of `validate` in this process, reporting on standard output: what
// the validator starts where it cannot fork (Windows). Not in the help.
int RunValidateCheck(const std::vector<std::string>& arguments);
// In tools/preview: the window lives outside the headless host.
int RunPreview(const std::vector<std::string>& arguments);
// Why this build has no preview window, or null when it has one.
const char* PreviewNotInThisBuild();
// The whole help on standard output.
void PrintUsage();
// One command's help on standard output; false for a command we do not have.
bool PrintCommandHelp(const std::string& command);
// Two lines on standard error, for a bare "ffglhost".
void PrintShortUsage();
// "info, render, ... or validate", for messages.
const char* CommandList();

// The PLUGIN argument: exactly one positional. Throws UsageError.
std::string PluginArgument(const std::string& command, const std::vector<std::string>& positional);

}  // namespace ffglhost::cli
