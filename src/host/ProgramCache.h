// The process-wide list of linked GL programs behind every shader object:
// instances in one GL context that compile the same sources share one program,
// reference-counted; the last release deletes it. Only the list and the counts
// are here; compiling and linking are the shader object's (ffglex::FFGLShader).
#pragma once
#include <GL/glew.h>

#include <list>
#include <mutex>
#include <string>
#include <vector>

namespace kivfx {

// Identifies a set of sources byte for byte: vertex, 0x01, geometry, 0x01,
// fragment, 0x01, then each feedback varying followed by 0x02.
std::string ProgramSourceKey(const std::string& vertex, const std::string& geometry, const std::string& fragment,
                             const std::vector<std::string>& feedbackVaryings);

class ProgramCache {
 public:
  struct Entry {
    void* context;    // GL context current at link time
    std::string key;  // ProgramSourceKey of the sources
    GLuint program;
    int references;
  };

  // The one cache of the process, created on first use and never destroyed
  // (instances may release programs while the process shuts down).
  static ProgramCache& Shared();

  // The first entry of this context and key whose program the current context
  // still knows (glIsProgram); one more reference to it. Null when none.
  Entry* Acquire(void* context, const std::string& key);
  // Appends an entry for a freshly linked program, with one reference.
  Entry* Add(void* context, std::string key, GLuint program);
  // One reference fewer; the last one removes the entry and deletes its
  // program when the current context still knows it.
  void Release(Entry* entry);

  // A copy of the list, for diagnostics and tests.
  struct EntryState {
    void* context;
    GLuint program;
    int references;
  };
  std::vector<EntryState> Entries() const;

 private:
  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // a list keeps entry addresses stable
};

}  // namespace kivfx
