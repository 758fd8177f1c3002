// Errors of the headless host. Every failure the tool reports is one of these,
// thrown with one line that names the problem and, where it helps, what to do.
#pragma once
#include <stdexcept>
#include <string>

namespace ffglhost {

// The exit codes of ffglhost.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;  // a failure: the plug-in's, a file's, a check's
constexpr int kExitUsage = 2;    // a mistake on the command line
// A command or option that this build of ffglhost does not have (the
// preview window on Windows): sysexits' EX_UNAVAILABLE, apart from 1 so that
// a script never counts the plug-in as failing, and from 3, which the C
// runtime's abort() gives on Windows.
constexpr int kExitNotInThisBuild = 69;

// Something went wrong while loading or driving a plug-in (exit code 1).
class HostError : public std::runtime_error {
 public:
  explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

// The command line asked for something that cannot be done as written: an
// unknown parameter or option, a value that is not a number (exit code 2).
class UsageError : public HostError {
 public:
  explicit UsageError(const std::string& message) : HostError(message) {}
};

// A command or option this build does not have; the message says where it
// is built (exit code 69).
class NotInThisBuild : public std::runtime_error {
 public:
  explicit NotInThisBuild(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace ffglhost
