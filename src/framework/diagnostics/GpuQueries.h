// The GL query calls the diagnostics make, behind one small interface: the
// GL implementation in the frame, and a stand-in in tests that counts the
// calls or holds results back the way a busy GPU does.
#pragma once
#include <GL/glew.h>

#include <cstdint>

namespace kivfx {

class GpuQueries {
 public:
  virtual ~GpuQueries() = default;
  virtual void Generate(int count, GLuint* names) = 0;
  virtual void Delete(int count, const GLuint* names) = 0;
  // Records the GPU time at which the commands before it have finished.
  virtual void Timestamp(GLuint name) = 0;
  // The GPU time taken by the commands between the two calls.
  virtual void BeginElapsed(GLuint name) = 0;
  virtual void EndElapsed() = 0;
  // Whether the result is back, without waiting.
  virtual bool Available(GLuint name) = 0;
  // The result in nanoseconds; waits for the GPU when it is not back yet.
  virtual uint64_t Result(GLuint name) = 0;

  // Through the current GL context.
  static GpuQueries& GL();
};

// Whether Generate made every name: a driver short of memory may hand out
// none (0), and a query on name 0 is a GL error. Diagnostics then stay
// quiet for the frame and try again in the next.
inline bool AllNamed(int count, const GLuint* names) {
  for (int i = 0; i < count; ++i)
    if (names[i] == 0) return false;
  return true;
}

}  // namespace kivfx
