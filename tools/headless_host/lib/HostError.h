// Errors of the headless host. Every failure the tool reports is one of these,
// thrown with one line that names the problem and, where it helps, what to do.
#pragma once
#include <stdexcept>
#include <string>

namespace ffglhost {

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

}  // namespace ffglhost
