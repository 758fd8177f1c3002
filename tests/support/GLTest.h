// Shared fixture for tests that need a GL context: one headless OpenGL 4.1
// core context per test program, current during each test, with a check that
// no GL error is left behind after every case.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/GLContext.h"

namespace kivtest {

// The process-wide context (created on first use). Fails the test when none.
ffglhost::GLContext& SharedContext();

class GLTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A context of its own for each case, so that a GL object census starts from
// small names; the shared context is current again afterwards.
class OwnContextGLTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<ffglhost::GLContext> context_;
};

// Path to a built artefact named by an environment variable set by CTest
// (KIV_PLUGIN, KIV_FFGLHOST, KIV_FIXTURE_PLUGINS, KIV_SOURCE_DIR).
std::string BuildPath(const char* variable);

}  // namespace kivtest
