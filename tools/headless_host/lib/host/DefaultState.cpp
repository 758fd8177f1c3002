#include "host/DefaultState.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ffglhost {

namespace {

std::string Hex(GLint value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

GLint Integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

struct Binding {
  GLenum query;
  const char* name;
};

constexpr Binding kBufferBindings[] = {
    {GL_ARRAY_BUFFER_BINDING, "GL_ARRAY_BUFFER_BINDING"},
    {GL_ELEMENT_ARRAY_BUFFER_BINDING, "GL_ELEMENT_ARRAY_BUFFER_BINDING"},
    {GL_UNIFORM_BUFFER_BINDING, "GL_UNIFORM_BUFFER_BINDING"},
    {GL_PIXEL_PACK_BUFFER_BINDING, "GL_PIXEL_PACK_BUFFER_BINDING"},
    {GL_PIXEL_UNPACK_BUFFER_BINDING, "GL_PIXEL_UNPACK_BUFFER_BINDING"},
    {GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, "GL_TRANSFORM_FEEDBACK_BUFFER_BINDING"},
    {GL_VERTEX_ARRAY_BINDING, "GL_VERTEX_ARRAY_BINDING"},
    {GL_CURRENT_PROGRAM, "GL_CURRENT_PROGRAM"},
};

// Whether the current context lists the extension. GLEW's flags cannot say:
// with glewExperimental it sets one whenever the entry points load.
bool ContextListsExtension(const char* name) {
  const GLint count = Integer(GL_NUM_EXTENSIONS);
  for (GLint i = 0; i < count; ++i)
    if (const GLubyte* listed = glGetStringi(GL_EXTENSIONS, i);
        listed && std::strcmp(reinterpret_cast<const char*>(listed), name) == 0)
      return true;
  return false;
}

// The draw-indirect buffer (GL 4.0, ARB_draw_indirect) is asked about only
// where the context offers it: asking about a binding the context does not know
// is an error. Mesa held to what a Mac offers drops it with multi-draw-indirect.
bool HasDrawIndirectBuffer() { return ContextListsExtension("GL_ARB_draw_indirect"); }

constexpr Binding kTextureBindings[] = {
    {GL_TEXTURE_BINDING_2D, "GL_TEXTURE_BINDING_2D"},
    {GL_TEXTURE_BINDING_RECTANGLE, "GL_TEXTURE_BINDING_RECTANGLE"},
    {GL_TEXTURE_BINDING_2D_ARRAY, "GL_TEXTURE_BINDING_2D_ARRAY"},
    {GL_TEXTURE_BINDING_3D, "GL_TEXTURE_BINDING_3D"},
    {GL_TEXTURE_BINDING_CUBE_MAP, "GL_TEXTURE_BINDING_CUBE_MAP"},
    {GL_TEXTURE_BINDING_BUFFER, "GL_TEXTURE_BINDING_BUFFER"},
};

constexpr Binding kCapabilities[] = {
    {GL_BLEND, "GL_BLEND"},
    {GL_DEPTH_TEST, "GL_DEPTH_TEST"},
    {GL_CULL_FACE, "GL_CULL_FACE"},
    {GL_SCISSOR_TEST, "GL_SCISSOR_TEST"},
};

const char* ErrorName(GLenum error) {
  switch (error) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return "unknown GL error";
  }
}

}  // namespace

void ApplyDefaultState(const HostBindings& bindings) {
  glUseProgram(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  if (HasDrawIndirectBuffer()) glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
  const GLint units = std::min(Integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 96);
  const GLenum targets[] = {GL_TEXTURE_2D, GL_TEXTURE_RECTANGLE, GL_TEXTURE_2D_ARRAY,
                            GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BUFFER};
  for (GLint unit = 0; unit < units; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    for (GLenum target : targets) glBindTexture(target, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  for (const Binding& c : kCapabilities) glDisable(c.query);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_ONE, GL_ZERO);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, bindings.drawFramebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, bindings.readFramebuffer);
  glViewport(bindings.viewport[0], bindings.viewport[1], bindings.viewport[2], bindings.viewport[3]);
}

std::string CheckDefaultState(const HostBindings& expected) {
  if (GLenum error = glGetError(); error != GL_NO_ERROR) {
    while (glGetError() != GL_NO_ERROR) {
    }
    return std::string("GL error pending: ") + ErrorName(error);
  }
  for (const Binding& b : kBufferBindings)
    if (GLint v = Integer(b.query); v != 0) return std::string(b.name) + " is " + std::to_string(v) + ", not 0";
  if (HasDrawIndirectBuffer())
    if (GLint v = Integer(GL_DRAW_INDIRECT_BUFFER_BINDING); v != 0)
      return "GL_DRAW_INDIRECT_BUFFER_BINDING is " + std::to_string(v) + ", not 0";

  if (GLint unit = Integer(GL_ACTIVE_TEXTURE); unit != GL_TEXTURE0)
    return "active texture unit is " + std::to_string(unit - GL_TEXTURE0) + ", not 0";
  const GLint units = std::min(Integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 96);
  std::string found;
  for (GLint unit = 0; unit < units && found.empty(); ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    for (const Binding& b : kTextureBindings)
      if (GLint v = Integer(b.query); v != 0) {
        found = std::string(b.name) + " on unit " + std::to_string(unit) + " is " + std::to_string(v) + ", not 0";
        break;
      }
  }
  glActiveTexture(GL_TEXTURE0);
  if (!found.empty()) return found;

  GLint polygonMode[2] = {GL_FILL, GL_FILL};
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  if (polygonMode[0] != GL_FILL) return "GL_POLYGON_MODE is " + Hex(polygonMode[0]) + ", not GL_FILL";

  for (const Binding& c : kCapabilities)
    if (glIsEnabled(c.query)) return std::string(c.name) + " is enabled";

  const Binding blendEquations[] = {{GL_BLEND_EQUATION_RGB, "GL_BLEND_EQUATION_RGB"},
                                    {GL_BLEND_EQUATION_ALPHA, "GL_BLEND_EQUATION_ALPHA"}};
  for (const Binding& b : blendEquations)
    if (GLint v = Integer(b.query); v != GL_FUNC_ADD) return std::string(b.name) + " is " + Hex(v) + ", not GL_FUNC_ADD";
  const struct {
    GLenum query;
    GLint want;
    const char* name;
  } blendFunctions[] = {{GL_BLEND_SRC_RGB, GL_ONE, "GL_BLEND_SRC_RGB"},
                        {GL_BLEND_SRC_ALPHA, GL_ONE, "GL_BLEND_SRC_ALPHA"},
                        {GL_BLEND_DST_RGB, GL_ZERO, "GL_BLEND_DST_RGB"},
                        {GL_BLEND_DST_ALPHA, GL_ZERO, "GL_BLEND_DST_ALPHA"}};
  for (const auto& f : blendFunctions)
    if (GLint v = Integer(f.query); v != f.want) return std::string(f.name) + " is " + Hex(v) + ", not " + Hex(f.want);

  if (GLint v = Integer(GL_DRAW_FRAMEBUFFER_BINDING); v != static_cast<GLint>(expected.drawFramebuffer))
    return "GL_DRAW_FRAMEBUFFER_BINDING is " + std::to_string(v) + ", not the host's " +
           std::to_string(expected.drawFramebuffer);
  if (GLint v = Integer(GL_READ_FRAMEBUFFER_BINDING); v != static_cast<GLint>(expected.readFramebuffer))
    return "GL_READ_FRAMEBUFFER_BINDING is " + std::to_string(v) + ", not the host's " +
           std::to_string(expected.readFramebuffer);

  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (!std::equal(viewport, viewport + 4, expected.viewport)) {
    char text[160];
    std::snprintf(text, sizeof text, "viewport is (%d, %d, %d, %d), not the host's (%d, %d, %d, %d)", viewport[0],
                  viewport[1], viewport[2], viewport[3], expected.viewport[0], expected.viewport[1],
                  expected.viewport[2], expected.viewport[3]);
    return text;
  }
  if (GLenum error = glGetError(); error != GL_NO_ERROR) return std::string("GL error raised while checking: ") + ErrorName(error);
  return "";
}

}  // namespace ffglhost
