// The full-screen quad covers the target, with uv (0, 0) at the bottom-left.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "GLObjectCensus.h"
#include "GLProbe.h"
#include "GLTest.h"
#include "ffgl/FFGLScreenQuad.h"
#include "ffgl/ScopedBindings.h"

namespace {

using kivtest::GLTest;

class FFGLScreenQuadGLTest : public GLTest {};

// The fragment shader writes uv into red and green and the vertex z and w into blue and alpha, so
// the read-back shows both the quad's uv and its depth values.
TEST_F(FFGLScreenQuadGLTest, CoversTheTargetWithUVFromTheBottomLeft) {
  kivtest::ProbeProgram program(R"(#version 410 core
layout(location = 0) in vec4 vPosition;
layout(location = 1) in vec2 vUV;
out vec2 uv;
out vec4 position;
void main() { gl_Position = vPosition; uv = vUV; position = vPosition; }
)",
                                R"(#version 410 core
in vec2 uv;
in vec4 position;
out vec4 fragColor;
void main() { fragColor = vec4(uv, position.z, position.w); }
)");
  ASSERT_TRUE(program.valid()) << program.log();
  // Pixel centres of the 4 x 2 target fall at uv ((x + 0.5) / 4, (y + 0.5) / 2). For example,
  // pixel (0, 0) gives (0.125, 0.25) and pixel (3, 1) gives (0.875, 0.75).
  kivtest::ProbeTarget target(4, 2);
  ffglex::FFGLScreenQuad quad;
  ASSERT_TRUE(quad.Initialise());
  {
    // The three scoped bindings end at the closing brace, before the checks, so the read-back sees
    // the restored state.
    ffglex::ScopedFBOBinding bind(target.framebuffer());
    ffglex::ScopedViewport viewport(0, 0, 4, 2);
    ffglex::ScopedShaderBinding shader(program.id());
    quad.Draw();
  }
  // Draw must leave no vertex array bound.
  GLint vertexArray = -1;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
  EXPECT_EQ(vertexArray, 0);
  // Blue 0 and alpha 1 at every corner mean the quad's vertices have z 0 and w 1.
  const struct {
    int x, y;
    float u, v;
  } texels[] = {{0, 0, 0.125f, 0.25f}, {3, 0, 0.875f, 0.25f}, {0, 1, 0.125f, 0.75f}, {3, 1, 0.875f, 0.75f}};
  for (const auto& t : texels) {
    const kivtest::RGBA texel = target.at(t.x, t.y);
    EXPECT_FLOAT_EQ(texel[0], t.u) << t.x << "," << t.y;
    EXPECT_FLOAT_EQ(texel[1], t.v) << t.x << "," << t.y;
    EXPECT_FLOAT_EQ(texel[2], 0.0f);
    EXPECT_FLOAT_EQ(texel[3], 1.0f);
  }
  quad.Release();
}

TEST_F(FFGLScreenQuadGLTest, InitialiseOnceReleaseFreesBoth) {
  const auto before = kivtest::GLObjectCensus::Take();
  ffglex::FFGLScreenQuad quad;
  EXPECT_FALSE(quad.IsReady());
  quad.Draw();  // nothing to draw, no GL error
  ASSERT_TRUE(quad.Initialise());
  // Exactly one vertex array and one buffer are expected, even though Initialise was called twice.
  EXPECT_FALSE(quad.Initialise()) << "a second initialisation would lose the first objects";
  const auto made = kivtest::GLObjectCensus::Take();
  EXPECT_EQ(made.Count("vertex array") - before.Count("vertex array"), 1u);
  EXPECT_EQ(made.Count("buffer") - before.Count("buffer"), 1u);
  GLint buffer = -1;
  // Initialise must leave no array buffer bound.
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
  EXPECT_EQ(buffer, 0);
  quad.Release();
  // The second Release must be harmless, and afterwards the census must match the one taken at the
  // start.
  quad.Release();
  EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(before), "");
}

}  // namespace
