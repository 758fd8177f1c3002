// What the diagnostics tests share: environment variables set for one test,
// a temporary home folder, and a stand-in for the GL queries.
#pragma once
#include <GL/glew.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/diagnostics/GpuQueries.h"

namespace diagtest {

// Sets (or, with nullptr, removes) a variable until the end of the scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A fresh folder for one test, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kivfx-diag-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The lines of a text file; none when it does not exist.
inline std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline void Touch(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "";
}

// Counts every call; timestamps read a GPU clock the test moves; results
// come back only while `available` is true.
class FakeQueries : public kivfx::GpuQueries {
 public:
  uint64_t gpuClock = 1000000;  // ns
  uint64_t elapsed = 0;         // ns each elapsed-time query reports
  bool available = true;
  bool noNames = false;  // Generate hands out 0s, as a driver short of memory may
  int calls = 0;
  int generated = 0, deleted = 0, timestamps = 0, begins = 0, ends = 0, results = 0;
  int onNameZero = 0;  // queries on name 0: a GL error

  void Generate(int count, GLuint* names) override {
    ++calls;
    for (int i = 0; i < count; ++i) names[i] = noNames ? 0 : ++generated;
  }
  void Delete(int count, const GLuint*) override {
    ++calls;
    deleted += count;
  }
  void Timestamp(GLuint name) override {
    ++calls, ++timestamps;
    onNameZero += name == 0;
    values_[name] = gpuClock;
  }
  void BeginElapsed(GLuint name) override {
    ++calls, ++begins;
    onNameZero += name == 0;
    values_[name] = elapsed;
  }
  void EndElapsed() override { ++calls, ++ends; }
  bool Available(GLuint) override {
    ++calls;
    return available;
  }
  uint64_t Result(GLuint name) override {
    ++calls, ++results;
    return values_[name];
  }

 private:
  std::map<GLuint, uint64_t> values_;
};

}  // namespace diagtest
