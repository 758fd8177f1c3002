// The command line of one subcommand: its known options (with or without a
// value, "--name value" or "--name=value") and its positional arguments.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ffglhost::cli {

struct OptionSpec {
  std::string name;  // without the leading "--"
  bool takesValue = false;
};

class Arguments {
 public:
  // Throws UsageError for an unknown option or a missing value; an option
  // that follows one that takes a value is a missing value, not the value.
  Arguments(const std::string& command, const std::vector<std::string>& arguments, const std::vector<OptionSpec>& specs);

  bool Has(const std::string& name) const { return values_.count(name) > 0; }
  // The last value given for an option.
  std::optional<std::string> Value(const std::string& name) const;
  // Every value given for a repeatable option, in order.
  std::vector<std::string> Values(const std::string& name) const;
  const std::vector<std::string>& positional() const { return positional_; }

  // Typed values; each throws UsageError naming the option when malformed.
  void Size(const std::string& name, int& width, int& height) const;
  // A number above `minimum` and at most `maximum`.
  void Number(const std::string& name, double minimum, double maximum, double& value) const;
  void Integer(const std::string& name, long minimum, long maximum, int& value) const;

 private:
  std::string command_;
  std::map<std::string, std::vector<std::string>> values_;
  std::vector<std::string> positional_;
};

}  // namespace ffglhost::cli
