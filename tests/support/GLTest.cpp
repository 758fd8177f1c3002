#include "GLTest.h"

#include <GL/glew.h>

#include <cstdlib>
#include <memory>

namespace kivtest {

ffglhost::EglContext& SharedContext() {
  static std::unique_ptr<ffglhost::EglContext> context = [] {
    auto c = std::make_unique<ffglhost::EglContext>();
    std::string error;
    if (c->valid() && !ffglhost::LoadGLFunctions(&error)) ADD_FAILURE() << error;
    return c;
  }();
  return *context;
}

void GLTest::SetUp() {
  ffglhost::EglContext& context = SharedContext();
  ASSERT_TRUE(context.valid()) << context.error();
  ASSERT_TRUE(context.makeCurrent());
  while (glGetError() != GL_NO_ERROR) {
  }
}

void GLTest::TearDown() {
  if (!SharedContext().valid()) return;
  SharedContext().makeCurrent();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "a GL error was left behind";
}

std::string BuildPath(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? value : "";
}

}  // namespace kivtest
