// Paths of the built ffglhost tool and of the fixture plug-ins built from
// tests/fixtures/plugins/. CTest passes them in the environment; when a
// variable is missing (the test program run by hand) they are found beside
// the test program, which sits in the build folder.
#pragma once
#include <filesystem>
#include <string>

#include "GLTest.h"

namespace kivtest {

inline std::string BuildArtefact(const char* variable, const char* nameInBuildFolder) {
  const std::string value = BuildPath(variable);
  if (!value.empty()) return value;
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return (program.parent_path() / nameInBuildFolder).string();
}

inline std::string FfglhostTool() { return BuildArtefact("KIV_FFGLHOST", "ffglhost"); }

// "passthrough" -> ".../fixture_plugins/fixture_passthrough.so"
inline std::string FixturePlugin(const std::string& name) {
  return BuildArtefact("KIV_FIXTURE_PLUGINS", "fixture_plugins") + "/fixture_" + name + ".so";
}

}  // namespace kivtest
