/*
 * Backs GpuQueries with direct GL query calls on whatever context is current. Times come back in
 * nanoseconds from GL_TIME_ELAPSED or GL_TIMESTAMP queries.
 */
#include "framework/diagnostics/GpuQueries.h"

namespace kivfx {

namespace {

class GLQueries final : public GpuQueries {
 public:
  void Generate(int count, GLuint* names) override { glGenQueries(count, names); }
  void Delete(int count, const GLuint* names) override { glDeleteQueries(count, names); }
  void Timestamp(GLuint name) override { glQueryCounter(name, GL_TIMESTAMP); }
  void BeginElapsed(GLuint name) override { glBeginQuery(GL_TIME_ELAPSED, name); }
  void EndElapsed() override { glEndQuery(GL_TIME_ELAPSED); }
  // Polling GL_QUERY_RESULT_AVAILABLE never stalls.
  bool Available(GLuint name) override {
    GLuint available = GL_FALSE;
    glGetQueryObjectuiv(name, GL_QUERY_RESULT_AVAILABLE, &available);
    return available != GL_FALSE;
  }
  // GL_QUERY_RESULT waits until the GPU has finished the query.
  uint64_t Result(GLuint name) override {
    GLuint64 result = 0;
    glGetQueryObjectui64v(name, GL_QUERY_RESULT, &result);
    return result;
  }
};

}  // namespace

GpuQueries& GpuQueries::GL() {
  // One instance with no state serves every context and thread.
  static GLQueries queries;
  return queries;
}

}  // namespace kivfx
