/*
 * Provides contexts for GL tests. SharedContext builds one headless context and loads the GL
 * functions once. GLTest makes that context current before each case and fails any case that
 * leaves a GL error. OwnContextGLTest gives each case a fresh context. BuildPath reads artefact
 * paths from the environment, falling back to built-in defaults.
 */
#include "GLTest.h"

#include "host/DefaultState.h"

#include <GL/glew.h>

#include <cstdlib>
#include <memory>

namespace kivtest {

ffglhost::GLContext& SharedContext() {
  // A static local is initialised once, even across tests. A loader failure is reported, but the
  // context is still kept.
  static std::unique_ptr<ffglhost::GLContext> context = [] {
    auto c = std::make_unique<ffglhost::GLContext>();
    std::string error;
    if (c->valid() && !ffglhost::LoadGLFunctions(&error)) ADD_FAILURE() << error;
    return c;
  }();
  return *context;
}

void GLTest::SetUp() {
  ffglhost::GLContext& context = SharedContext();
  ASSERT_TRUE(context.valid()) << context.error();
  ASSERT_TRUE(context.makeCurrent());
  // Draining stale errors here means TearDown sees only this case's errors.
  while (glGetError() != GL_NO_ERROR) {
  }
}

void GLTest::TearDown() {
  if (!SharedContext().valid()) return;
  SharedContext().makeCurrent();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "a GL error was left behind";
}

std::string BuildPath(const char* variable) {
  // An empty variable counts as unset.
  if (const char* value = std::getenv(variable); value && *value) return value;
  const std::string name = variable;
  if (name == "KIV_PLUGIN") return KIV_PLUGIN_DEFAULT;
  if (name == "KIV_FFGLHOST") return KIV_FFGLHOST_DEFAULT;
  if (name == "KIV_FIXTURE_PLUGINS") return KIV_FIXTURE_PLUGINS_DEFAULT;
  if (name == "KIV_SOURCE_DIR") return KIV_SOURCE_DIR_DEFAULT;
  return "";
}

void OwnContextGLTest::SetUp() {
  context_ = std::make_unique<ffglhost::GLContext>();
  ASSERT_TRUE(context_->valid()) << context_->error();
  std::string error;
  ASSERT_TRUE(ffglhost::LoadGLFunctions(&error)) << error;
  while (glGetError() != GL_NO_ERROR) {
  }
}

void OwnContextGLTest::TearDown() {
  if (context_ && context_->valid()) {
    ffglhost::ApplyDefaultState({});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  context_.reset();
  // Makes the shared context current again for the GLTest cases that follow.
  SharedContext().makeCurrent();
}

}  // namespace kivtest
