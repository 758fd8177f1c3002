// The shared program cache behind the shader object, on real contexts: one
// program per context and source, reference counts, release order, the stale
// entry rule, error reports, and the per-object uniform location cache.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/GLContext.h"
#include "GLObjectCensus.h"
#include "GLTest.h"
#include "ffgl/FFGLShader.h"
#include "host/ProgramCache.h"
#include "platform/Platform.h"

namespace {

using ffglex::FFGLShader;
using kivfx::ProgramCache;

// Shared by every case, so two objects given this same vertex text and fragment text must land on
// the same cache entry.
const char* const kVertex = R"(#version 410 core
layout(location = 0) in vec4 vPosition;
out vec2 uv;
void main() { gl_Position = vPosition; uv = vPosition.xy; }
)";
// Declares the float uniform `level`, which the uniform location test looks up, sets and reads
// back.
const char* const kFragment = R"(#version 410 core
in vec2 uv;
uniform float level;
out vec4 fragColor;
void main() { fragColor = vec4(uv, level, 1.0); }
)";
// Differs from kFragment only in the order of the output components, so a different entry here
// shows the cache tells sources apart by their whole text.
const char* const kOtherFragment = R"(#version 410 core
in vec2 uv;
uniform float level;
out vec4 fragColor;
void main() { fragColor = vec4(level, uv, 1.0); }
)";

// Each test starts and ends against two snapshots: the shared cache's entry count and a census of
// live GL objects. TearDown fails if either has grown, so every test must release each program it
// compiled, in the context that made it.
class ProgramCacheGLTest : public kivtest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    // Entries already in the shared cache belong to others; Added() relies on this test's entries
    // following them in the list Entries() returns.
    baseline_ = ProgramCache::Shared().Entries().size();
    before_ = kivtest::GLObjectCensus::Take(4096);
  }
  void TearDown() override {
    EXPECT_EQ(ProgramCache::Shared().Entries().size(), baseline_) << "entries left in the cache";
    EXPECT_EQ(kivtest::GLObjectCensus::Take(4096).NewSince(before_), "");
    GLTest::TearDown();
  }
  // Entries added by this test.
  std::vector<ProgramCache::EntryState> Added() const {
    auto entries = ProgramCache::Shared().Entries();
    // The cast turns the size_t count into a signed offset for the iterator arithmetic.
    return {entries.begin() + static_cast<long>(baseline_), entries.end()};
  }
  size_t baseline_ = 0;
  kivtest::GLObjectCensus before_;
};

TEST_F(ProgramCacheGLTest, InstancesInOneContextShareOneProgram) {
  FFGLShader first, second;
  ASSERT_TRUE(first.CompileProgram(kVertex, kFragment));
  ASSERT_TRUE(second.CompileProgram(kVertex, kFragment));
  EXPECT_EQ(first.GetGLID(), second.GetGLID());
  ASSERT_EQ(Added().size(), 1u);
  EXPECT_EQ(Added()[0].references, 2);
  EXPECT_EQ(Added()[0].context, platform::CurrentGLContext());
  // The shader object count must be back at its starting value while both programs are live, so
  // the stage objects were deleted once linking was done.
  EXPECT_EQ(kivtest::GLObjectCensus::Take(4096).Count("shader"), before_.Count("shader"))
      << "stage objects must go right after linking";

  // The id is kept before release because the test later asks GL directly whether this program
  // still exists.
  const GLuint program = first.GetGLID();
  first.ReleaseProgram();
  EXPECT_FALSE(first.IsReady());
  EXPECT_TRUE(glIsProgram(program)) << "released while the second object still used it";
  ASSERT_EQ(Added().size(), 1u);
  EXPECT_EQ(Added()[0].references, 1);
  second.ReleaseProgram();
  EXPECT_FALSE(glIsProgram(program));
  EXPECT_TRUE(Added().empty());
}

// With three users, releasing the two later ones leaves one reference; only the last release, by
// the object that compiled first, deletes the program.
TEST_F(ProgramCacheGLTest, ReleaseOrderDoesNotMatter) {
  FFGLShader first, second, third;
  ASSERT_TRUE(first.CompileProgram(kVertex, kFragment));
  ASSERT_TRUE(second.CompileProgram(kVertex, kFragment));
  ASSERT_TRUE(third.CompileProgram(kVertex, kFragment));
  const GLuint program = first.GetGLID();
  second.ReleaseProgram();
  third.ReleaseProgram();
  EXPECT_TRUE(glIsProgram(program));
  first.ReleaseProgram();
  EXPECT_FALSE(glIsProgram(program));
}

// Identical texts compiled in two contexts give two entries of one reference each, each tagged
// with the context that was current when it was made.
TEST_F(ProgramCacheGLTest, EachContextGetsItsOwnProgram) {
  FFGLShader here, there;
  ASSERT_TRUE(here.CompileProgram(kVertex, kFragment));
  {
    ffglhost::GLContext other;
    ASSERT_TRUE(other.valid()) << other.error();
    ASSERT_TRUE(there.CompileProgram(kVertex, kFragment));
    ASSERT_EQ(Added().size(), 2u);
    EXPECT_NE(Added()[0].context, Added()[1].context);
    EXPECT_EQ(Added()[0].references, 1);
    EXPECT_EQ(Added()[1].references, 1);
    // Released while `other` is still alive, so the delete reaches the context that owns this
    // program before that context is destroyed.
    there.ReleaseProgram();  // in its own context
  }
  // The shared test context is made current again before `here` is checked or released, because GL
  // calls act on whichever context is current.
  kivtest::SharedContext().makeCurrent();
  ASSERT_EQ(Added().size(), 1u);
  EXPECT_TRUE(glIsProgram(here.GetGLID()));
  here.ReleaseProgram();
}

TEST_F(ProgramCacheGLTest, DifferentFragmentTextMeansAnotherEntry) {
  FFGLShader first, second;
  ASSERT_TRUE(first.CompileProgram(kVertex, kFragment));
  ASSERT_TRUE(second.CompileProgram(kVertex, kOtherFragment));
  EXPECT_NE(first.GetGLID(), second.GetGLID());
  EXPECT_EQ(Added().size(), 2u);
  first.ReleaseProgram();
  second.ReleaseProgram();
}

// Recompiling first gives back the object's old reference. As sole user, that drops the entry to
// zero before the new lookup re-creates it; with a second user the entry survives at two
// references and the id is unchanged.
TEST_F(ProgramCacheGLTest, RecompilingGivesTheOldReferenceBackFirst) {
  FFGLShader alone;
  ASSERT_TRUE(alone.CompileProgram(kVertex, kFragment));
  ASSERT_TRUE(alone.CompileProgram(kVertex, kFragment));
  ASSERT_EQ(Added().size(), 1u) << "the sole user's program went and came back as one entry";
  EXPECT_EQ(Added()[0].references, 1);
  EXPECT_TRUE(glIsProgram(alone.GetGLID()));

  FFGLShader sharing;
  ASSERT_TRUE(sharing.CompileProgram(kVertex, kFragment));
  const GLuint shared = alone.GetGLID();
  ASSERT_TRUE(sharing.CompileProgram(kVertex, kFragment));
  EXPECT_EQ(sharing.GetGLID(), shared) << "with another user the program stays";
  EXPECT_EQ(Added()[0].references, 2);
  // Moving `sharing` to other text drops the first entry back to one reference and adds a second
  // entry.
  ASSERT_TRUE(sharing.CompileProgram(kVertex, kOtherFragment));
  EXPECT_EQ(Added().size(), 2u);
  EXPECT_EQ(Added()[0].references, 1);
  sharing.ReleaseProgram();
  alone.ReleaseProgram();
}

// When a cached program has been deleted behind the cache, a compile with the same texts skips
// that entry and appends a fresh one. The stale entry stays in the list until its own user
// releases it.
TEST_F(ProgramCacheGLTest, AnEntryWhoseProgramIsGoneIsPassedOverAndStays) {
  FFGLShader stale, fresh;
  ASSERT_TRUE(stale.CompileProgram(kVertex, kFragment));
  glDeleteProgram(stale.GetGLID());  // as when the host destroyed the context behind the handle
  ASSERT_TRUE(fresh.CompileProgram(kVertex, kFragment));
  EXPECT_NE(fresh.GetGLID(), 0u);
  EXPECT_TRUE(glIsProgram(fresh.GetGLID()));
  ASSERT_EQ(Added().size(), 2u) << "the stale entry stays in the list";
  EXPECT_EQ(Added()[1].program, fresh.GetGLID());
  stale.ReleaseProgram();  // its program is gone: nothing to delete, no GL error
  // Releasing the stale entry must not raise a GL error even though its program no longer exists.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_TRUE(glIsProgram(fresh.GetGLID()));
  fresh.ReleaseProgram();
}

// Each failing call has an empty or null text; it must leave the object's program id and the
// cache's entries as they were.
TEST_F(ProgramCacheGLTest, MissingTextsFailWithoutTouchingTheOldProgram) {
  FFGLShader shader;
  ASSERT_TRUE(shader.CompileProgram(kVertex, kFragment));
  const GLuint program = shader.GetGLID();
  EXPECT_FALSE(shader.CompileProgram("", kFragment));
  EXPECT_FALSE(shader.CompileProgram(nullptr, kFragment));
  EXPECT_FALSE(shader.CompileProgram(kVertex, ""));
  EXPECT_FALSE(shader.CompileProgram(kVertex, nullptr));
  EXPECT_EQ(shader.GetGLID(), program);
  EXPECT_EQ(Added().size(), 1u);
  shader.ReleaseProgram();
}

// Each failure prints a report to stdout that starts with its label and ends in a newline. It adds
// no cache entry and leaves no GL object behind. A body without main fails at link time and is
// reported under the fragment label.
TEST_F(ProgramCacheGLTest, CompileAndLinkErrorsAreReportedAndLeaveNothing) {
  const struct {
    const char* name;
    const char* vertex;
    const char* fragment;
    const char* label;
  } cases[] = {
      {"vertex", "#version 410 core\nvoid main() { gl_Position = nothing; }\n", kFragment, "Vertex Shader error: "},
      {"fragment", kVertex, "#version 410 core\nout vec4 fragColor;\nvoid main() { fragColor = nothing; }\n",
       "Fragment Shader error: "},
      {"link", kVertex, "#version 410 core\nout vec4 fragColor;\nvoid notMain() { fragColor = vec4(1.0); }\n",
       "Fragment Shader error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FFGLShader shader;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(shader.CompileProgram(c.vertex, c.fragment));
    const std::string printed = testing::internal::GetCapturedStdout();
    // rfind with start position 0 matches only at the very start, so this asserts that the report
    // begins with the label.
    EXPECT_EQ(printed.rfind(c.label, 0), 0u) << printed;
    EXPECT_EQ(printed.back(), '\n');
    EXPECT_FALSE(shader.IsReady());
    EXPECT_TRUE(Added().empty());
    EXPECT_EQ(kivtest::GLObjectCensus::Take(4096).NewSince(before_), "");
    // Releasing an object that never became ready is exercised too.
    shader.ReleaseProgram();
  }
}

// Counts the lookups that reach GL, through GLEW's entry point.
int lookups = 0;
// Holds GLEW's real entry point while the counting wrapper is installed in its place.
PFNGLGETUNIFORMLOCATIONPROC realGetUniformLocation = nullptr;
GLint GLAPIENTRY CountingGetUniformLocation(GLuint program, const GLchar* name) {
  ++lookups;
  return realGetUniformLocation(program, name);
}

TEST_F(ProgramCacheGLTest, UniformLocationsAreAskedOncePerNameMissingOnesToo) {
  FFGLShader shader;
  ASSERT_TRUE(shader.CompileProgram(kVertex, kFragment));
  // GLEW exposes glGetUniformLocation as a function pointer variable, so assigning it reroutes
  // every call. The swap happens after compiling, so only FindUniform and Set lookups are counted.
  realGetUniformLocation = glGetUniformLocation;
  glGetUniformLocation = CountingGetUniformLocation;
  lookups = 0;
  const GLint level = shader.FindUniform("level");
  EXPECT_GE(level, 0);
  EXPECT_EQ(shader.FindUniform("level"), level);
  EXPECT_EQ(shader.FindUniform("notDeclared"), -1);
  EXPECT_EQ(shader.FindUniform("notDeclared"), -1);
  shader.Set("notDeclared", 2.0f);  // no effect, no error
  shader.Set("level", 0.5f);
  // Two lookups in all: one for `level` and one for `notDeclared`. The -1 for an undeclared name
  // is cached as well, and Set reuses the cached locations.
  EXPECT_EQ(lookups, 2);
  // The real entry point goes back before any later GL call, so the wrapper and its counter never
  // outlive this test.
  glGetUniformLocation = realGetUniformLocation;

  float value = 0.0f;
  glGetUniformfv(shader.GetGLID(), level, &value);
  // glGetUniformfv reads the value by program id, so this confirms that Set stored it without the
  // program being bound.
  EXPECT_EQ(value, 0.5f) << "set without the program bound";
  shader.ReleaseProgram();
  // After release the object has no program, so lookups return -1 and Set does nothing.
  EXPECT_EQ(shader.FindUniform("level"), -1) << "no program, no location";
  shader.Set("level", 1.0f);  // not ready: nothing happens
}

}  // namespace
