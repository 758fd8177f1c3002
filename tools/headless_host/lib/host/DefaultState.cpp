/*
 * Describes the GL state a plug-in call must leave behind and checks it in three ways.
 * ApplyDefaultState writes that state. CheckDefaultState reads it back and names the first value
 * that differs from the defaults or from the host's framebuffer bindings and viewport.
 * TakeStateSnapshot records current values in a fixed order, and SnapshotDifference compares two
 * such records position by position. The table kStateRows is shared by all three: ReadRow reads
 * one row, and RowName and ValueText turn a row and its values into message text. Reading per-unit
 * texture and sampler bindings means switching the active unit, so the check and the snapshot
 * switch it back before returning.
 */
#include "host/DefaultState.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ffglhost {

namespace {

// Formats the value as unsigned hexadecimal, so a negative GLint shows in two's complement: -1
// gives 0xFFFFFFFF.
std::string Hex(GLint value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

// The value starts at 0, so a query the context rejects, which leaves its output unwritten, reads
// as 0.
GLint Integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

// Pairs a GL enum with the text used for it in messages and snapshot entries. For kCapabilities
// the enum is the capability itself, as passed to glIsEnabled and glDisable.
struct Binding {
  GLenum query;
  const char* name;
};

// Every entry must read 0 in the check. GL_VERTEX_ARRAY_BINDING and GL_CURRENT_PROGRAM are not
// buffer bindings, but they are checked and snapshotted the same way.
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
  // Scans the indexed extension list one name at a time; with a count of 0 the loop never runs and
  // the answer is false.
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

// Texture targets checked on every unit. ApplyDefaultState unbinds the same six targets from its
// own list, so the two lists must be kept in step.
constexpr Binding kTextureBindings[] = {
    {GL_TEXTURE_BINDING_2D, "GL_TEXTURE_BINDING_2D"},
    {GL_TEXTURE_BINDING_RECTANGLE, "GL_TEXTURE_BINDING_RECTANGLE"},
    {GL_TEXTURE_BINDING_2D_ARRAY, "GL_TEXTURE_BINDING_2D_ARRAY"},
    {GL_TEXTURE_BINDING_3D, "GL_TEXTURE_BINDING_3D"},
    {GL_TEXTURE_BINDING_CUBE_MAP, "GL_TEXTURE_BINDING_CUBE_MAP"},
    {GL_TEXTURE_BINDING_BUFFER, "GL_TEXTURE_BINDING_BUFFER"},
};

// glDisable on GL_BLEND or GL_SCISSOR_TEST turns off every draw buffer or viewport index at once.
// The non-indexed glIsEnabled in the check reads only index 0, and kStateRows covers blend indices
// 1 to 7.
constexpr Binding kCapabilities[] = {
    {GL_BLEND, "GL_BLEND"},
    {GL_DEPTH_TEST, "GL_DEPTH_TEST"},
    {GL_CULL_FACE, "GL_CULL_FACE"},
    {GL_SCISSOR_TEST, "GL_SCISSOR_TEST"},
};

// The rest of the state a plug-in's draws depend on (the list of the
// entry-state check), each with its default value.
enum class Query { Enabled, EnabledAt, Integers, IntegerAt, BooleansAt, Floats };
// How a value is shown in messages: Switch as enabled or disabled, Enum in hexadecimal, Number in
// %g form. Its integer value is stored in StateSnapshot::Value::shown and cast back, so the order
// of the enumerators must not change.
enum class Shown { Switch, Enum, Number };
// One checked item. query selects the GL call ReadRow uses, index matters only to the *At queries,
// and count (1 to 4) is how many values the item yields. Only the first count entries of defaults
// are compared.
struct StateRow {
  const char* name;
  Query query;
  GLenum pname;
  GLuint index;  // of the indexed queries
  int count;     // values
  Shown shown;
  double defaults[4];
};

// Base for the eight clip-distance rows, which count up from it as kClipDistance0 + n.
constexpr GLenum kClipDistance0 = GL_CLIP_DISTANCE0;
constexpr double kAllSamples = -1.0;  // a sample mask of all ones, read as a signed integer

// clang-format off
constexpr StateRow kStateRows[] = {
    {"GL_CULL_FACE", Query::Enabled, GL_CULL_FACE, 0, 1, Shown::Switch, {0}},
    {"GL_FRONT_FACE", Query::Integers, GL_FRONT_FACE, 0, 1, Shown::Enum, {GL_CCW}},
    {"GL_CULL_FACE_MODE", Query::Integers, GL_CULL_FACE_MODE, 0, 1, Shown::Enum, {GL_BACK}},
    {"GL_POLYGON_SMOOTH", Query::Enabled, GL_POLYGON_SMOOTH, 0, 1, Shown::Switch, {0}},
    {"GL_POLYGON_OFFSET_FILL", Query::Enabled, GL_POLYGON_OFFSET_FILL, 0, 1, Shown::Switch, {0}},
    {"GL_POLYGON_OFFSET_FACTOR", Query::Floats, GL_POLYGON_OFFSET_FACTOR, 0, 1, Shown::Number, {0}},
    {"GL_POLYGON_OFFSET_UNITS", Query::Floats, GL_POLYGON_OFFSET_UNITS, 0, 1, Shown::Number, {0}},
    {"GL_RASTERIZER_DISCARD", Query::Enabled, GL_RASTERIZER_DISCARD, 0, 1, Shown::Switch, {0}},
    {"GL_CLIP_DISTANCE0", Query::Enabled, kClipDistance0, 0, 1, Shown::Switch, {0}},
    {"GL_CLIP_DISTANCE1", Query::Enabled, kClipDistance0 + 1, 0, 1, Shown::Switch, {0}},
    {"GL_CLIP_DISTANCE2", Query::Enabled, kClipDistance0 + 2, 0, 1, Shown::Switch, {0}},
    {"GL_CLIP_DISTANCE3", Query::Enabled, kClipDistance0 + 3, 0, 1, Shown::Switch, {0}},
    {"GL_CLIP_DISTANCE4", Query::Enabled, kClipDistance0 + 4, 0, 1, Shown::Switch, {0}},
    {"GL_CLIP_DISTANCE5", Query::Enabled, kClipDistance0 + 5, 0, 1, Shown::Switch, {0}},
    {"GL_CLIP_DISTANCE6", Query::Enabled, kClipDistance0 + 6, 0, 1, Shown::Switch, {0}},
    {"GL_CLIP_DISTANCE7", Query::Enabled, kClipDistance0 + 7, 0, 1, Shown::Switch, {0}},
    {"GL_DEPTH_CLAMP", Query::Enabled, GL_DEPTH_CLAMP, 0, 1, Shown::Switch, {0}},
    {"GL_PROVOKING_VERTEX", Query::Integers, GL_PROVOKING_VERTEX, 0, 1, Shown::Enum, {GL_LAST_VERTEX_CONVENTION}},
    {"GL_SCISSOR_TEST", Query::EnabledAt, GL_SCISSOR_TEST, 0, 1, Shown::Switch, {0}},
    {"GL_DEPTH_FUNC", Query::Integers, GL_DEPTH_FUNC, 0, 1, Shown::Enum, {GL_LESS}},
    {"GL_STENCIL_TEST", Query::Enabled, GL_STENCIL_TEST, 0, 1, Shown::Switch, {0}},
    {"GL_STENCIL_FUNC", Query::Integers, GL_STENCIL_FUNC, 0, 1, Shown::Enum, {GL_ALWAYS}},
    {"GL_STENCIL_BACK_FUNC", Query::Integers, GL_STENCIL_BACK_FUNC, 0, 1, Shown::Enum, {GL_ALWAYS}},
    {"GL_BLEND", Query::EnabledAt, GL_BLEND, 1, 1, Shown::Switch, {0}},
    {"GL_BLEND", Query::EnabledAt, GL_BLEND, 2, 1, Shown::Switch, {0}},
    {"GL_BLEND", Query::EnabledAt, GL_BLEND, 3, 1, Shown::Switch, {0}},
    {"GL_BLEND", Query::EnabledAt, GL_BLEND, 4, 1, Shown::Switch, {0}},
    {"GL_BLEND", Query::EnabledAt, GL_BLEND, 5, 1, Shown::Switch, {0}},
    {"GL_BLEND", Query::EnabledAt, GL_BLEND, 6, 1, Shown::Switch, {0}},
    {"GL_BLEND", Query::EnabledAt, GL_BLEND, 7, 1, Shown::Switch, {0}},
    {"GL_COLOR_WRITEMASK", Query::BooleansAt, GL_COLOR_WRITEMASK, 0, 4, Shown::Number, {1, 1, 1, 1}},
    {"GL_COLOR_WRITEMASK", Query::BooleansAt, GL_COLOR_WRITEMASK, 1, 4, Shown::Number, {1, 1, 1, 1}},
    {"GL_COLOR_WRITEMASK", Query::BooleansAt, GL_COLOR_WRITEMASK, 2, 4, Shown::Number, {1, 1, 1, 1}},
    {"GL_COLOR_WRITEMASK", Query::BooleansAt, GL_COLOR_WRITEMASK, 3, 4, Shown::Number, {1, 1, 1, 1}},
    {"GL_COLOR_WRITEMASK", Query::BooleansAt, GL_COLOR_WRITEMASK, 4, 4, Shown::Number, {1, 1, 1, 1}},
    {"GL_COLOR_WRITEMASK", Query::BooleansAt, GL_COLOR_WRITEMASK, 5, 4, Shown::Number, {1, 1, 1, 1}},
    {"GL_COLOR_WRITEMASK", Query::BooleansAt, GL_COLOR_WRITEMASK, 6, 4, Shown::Number, {1, 1, 1, 1}},
    {"GL_COLOR_WRITEMASK", Query::BooleansAt, GL_COLOR_WRITEMASK, 7, 4, Shown::Number, {1, 1, 1, 1}},
    {"GL_COLOR_LOGIC_OP", Query::Enabled, GL_COLOR_LOGIC_OP, 0, 1, Shown::Switch, {0}},
    {"GL_LOGIC_OP_MODE", Query::Integers, GL_LOGIC_OP_MODE, 0, 1, Shown::Enum, {GL_COPY}},
    {"GL_DITHER", Query::Enabled, GL_DITHER, 0, 1, Shown::Switch, {1}},
    {"GL_FRAMEBUFFER_SRGB", Query::Enabled, GL_FRAMEBUFFER_SRGB, 0, 1, Shown::Switch, {0}},
    {"GL_MULTISAMPLE", Query::Enabled, GL_MULTISAMPLE, 0, 1, Shown::Switch, {1}},
    {"GL_SAMPLE_ALPHA_TO_COVERAGE", Query::Enabled, GL_SAMPLE_ALPHA_TO_COVERAGE, 0, 1, Shown::Switch, {0}},
    {"GL_SAMPLE_ALPHA_TO_ONE", Query::Enabled, GL_SAMPLE_ALPHA_TO_ONE, 0, 1, Shown::Switch, {0}},
    {"GL_SAMPLE_COVERAGE", Query::Enabled, GL_SAMPLE_COVERAGE, 0, 1, Shown::Switch, {0}},
    {"GL_SAMPLE_COVERAGE_VALUE", Query::Floats, GL_SAMPLE_COVERAGE_VALUE, 0, 1, Shown::Number, {1}},
    {"GL_SAMPLE_MASK", Query::Enabled, GL_SAMPLE_MASK, 0, 1, Shown::Switch, {0}},
    {"GL_SAMPLE_MASK_VALUE", Query::IntegerAt, GL_SAMPLE_MASK_VALUE, 0, 1, Shown::Number, {kAllSamples}},
    {"GL_SAMPLE_SHADING", Query::Enabled, GL_SAMPLE_SHADING, 0, 1, Shown::Switch, {0}},
    {"GL_MIN_SAMPLE_SHADING_VALUE", Query::Floats, GL_MIN_SAMPLE_SHADING_VALUE, 0, 1, Shown::Number, {0}},
    {"GL_UNPACK_SWAP_BYTES", Query::Integers, GL_UNPACK_SWAP_BYTES, 0, 1, Shown::Number, {0}},
    {"GL_UNPACK_LSB_FIRST", Query::Integers, GL_UNPACK_LSB_FIRST, 0, 1, Shown::Number, {0}},
    {"GL_UNPACK_ROW_LENGTH", Query::Integers, GL_UNPACK_ROW_LENGTH, 0, 1, Shown::Number, {0}},
    {"GL_UNPACK_IMAGE_HEIGHT", Query::Integers, GL_UNPACK_IMAGE_HEIGHT, 0, 1, Shown::Number, {0}},
    {"GL_UNPACK_SKIP_ROWS", Query::Integers, GL_UNPACK_SKIP_ROWS, 0, 1, Shown::Number, {0}},
    {"GL_UNPACK_SKIP_PIXELS", Query::Integers, GL_UNPACK_SKIP_PIXELS, 0, 1, Shown::Number, {0}},
    {"GL_UNPACK_SKIP_IMAGES", Query::Integers, GL_UNPACK_SKIP_IMAGES, 0, 1, Shown::Number, {0}},
    {"GL_UNPACK_ALIGNMENT", Query::Integers, GL_UNPACK_ALIGNMENT, 0, 1, Shown::Number, {4}},
    {"GL_PACK_SWAP_BYTES", Query::Integers, GL_PACK_SWAP_BYTES, 0, 1, Shown::Number, {0}},
    {"GL_PACK_LSB_FIRST", Query::Integers, GL_PACK_LSB_FIRST, 0, 1, Shown::Number, {0}},
    {"GL_PACK_ROW_LENGTH", Query::Integers, GL_PACK_ROW_LENGTH, 0, 1, Shown::Number, {0}},
    {"GL_PACK_IMAGE_HEIGHT", Query::Integers, GL_PACK_IMAGE_HEIGHT, 0, 1, Shown::Number, {0}},
    {"GL_PACK_SKIP_ROWS", Query::Integers, GL_PACK_SKIP_ROWS, 0, 1, Shown::Number, {0}},
    {"GL_PACK_SKIP_PIXELS", Query::Integers, GL_PACK_SKIP_PIXELS, 0, 1, Shown::Number, {0}},
    {"GL_PACK_SKIP_IMAGES", Query::Integers, GL_PACK_SKIP_IMAGES, 0, 1, Shown::Number, {0}},
    {"GL_PACK_ALIGNMENT", Query::Integers, GL_PACK_ALIGNMENT, 0, 1, Shown::Number, {4}},
    {"GL_COPY_READ_BUFFER_BINDING", Query::Integers, GL_COPY_READ_BUFFER_BINDING, 0, 1, Shown::Number, {0}},
    {"GL_COPY_WRITE_BUFFER_BINDING", Query::Integers, GL_COPY_WRITE_BUFFER_BINDING, 0, 1, Shown::Number, {0}},
    {"GL_RENDERBUFFER_BINDING", Query::Integers, GL_RENDERBUFFER_BINDING, 0, 1, Shown::Number, {0}},
    {"GL_PROGRAM_PIPELINE_BINDING", Query::Integers, GL_PROGRAM_PIPELINE_BINDING, 0, 1, Shown::Number, {0}},
};
// clang-format on

// The units whose samplers and 2D textures a snapshot reads: every unit a
// plug-in's passes are likely to bind, and more than the slips touch.
constexpr GLint kSnapshotUnits = 16;

// Fills values[0] to values[count-1] with doubles: booleans become 0 or 1, while integers and
// floats are converted as read. The local arrays hold four zeroed entries, the largest count in
// kStateRows, so a query returning fewer values leaves zeros. Enabled and EnabledAt rows set only
// values[0].
void ReadRow(const StateRow& row, double values[4]) {
  switch (row.query) {
    case Query::Enabled: values[0] = glIsEnabled(row.pname) ? 1 : 0; break;
    case Query::EnabledAt: values[0] = glIsEnabledi(row.pname, row.index) ? 1 : 0; break;
    case Query::Integers: {
      GLint v[4] = {};
      glGetIntegerv(row.pname, v);
      for (int i = 0; i < row.count; ++i) values[i] = v[i];
      break;
    }
    case Query::IntegerAt: {
      GLint v[4] = {};
      glGetIntegeri_v(row.pname, row.index, v);
      for (int i = 0; i < row.count; ++i) values[i] = v[i];
      break;
    }
    case Query::BooleansAt: {
      GLboolean v[4] = {};
      glGetBooleani_v(row.pname, row.index, v);
      for (int i = 0; i < row.count; ++i) values[i] = v[i] ? 1 : 0;
      break;
    }
    case Query::Floats: {
      GLfloat v[4] = {};
      glGetFloatv(row.pname, v);
      for (int i = 0; i < row.count; ++i) values[i] = v[i];
      break;
    }
  }
}

// Indexed rows get their index appended so that repeated table names stay distinct. GL_BLEND at
// index 3 becomes "GL_BLEND of draw buffer 3", while GL_SCISSOR_TEST at index 0 becomes
// "GL_SCISSOR_TEST at index 0", since those two pnames are not indexed by draw buffer.
std::string RowName(const StateRow& row) {
  std::string name = row.name;
  if (row.query == Query::EnabledAt || row.query == Query::BooleansAt || row.query == Query::IntegerAt)
    name += (row.pname == GL_SCISSOR_TEST || row.pname == GL_SAMPLE_MASK_VALUE ? " at index " : " of draw buffer ") +
            std::to_string(row.index);
  return name;
}

// Switch rows show only values[0] as enabled or disabled. More than one value is joined with
// commas and parenthesised, so a write mask of four ones shows as "(1, 1, 1, 1)".
std::string ValueText(Shown shown, const std::vector<double>& values) {
  if (shown == Shown::Switch) return values[0] != 0 ? "enabled" : "disabled";
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ", ";
    char number[32];
    if (shown == Shown::Enum)
      std::snprintf(number, sizeof number, "0x%X", static_cast<unsigned>(values[i]));
    else
      std::snprintf(number, sizeof number, "%g", values[i]);
    text += number;
  }
  return values.size() > 1 ? "(" + text + ")" : text;
}

// Any code not listed becomes "unknown GL error".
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

// Resets bindings, capabilities and fixed-function values to what CheckDefaultState expects, then
// binds the caller's framebuffers and viewport. Every Enabled and EnabledAt row of kStateRows is
// set from its table default, so adding such a row needs no change here. Integer and float rows
// are set only by the explicit calls below and must be added there by hand.
void ApplyDefaultState(const HostBindings& bindings) {
  glUseProgram(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  // Same guard as in CheckDefaultState, so the reset never names a binding the context lacks.
  if (HasDrawIndirectBuffer()) glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
  // Walks the context's combined units, capped at 96, the same limit CheckDefaultState applies.
  const GLint units = std::min(Integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 96);
  const GLenum targets[] = {GL_TEXTURE_2D, GL_TEXTURE_RECTANGLE, GL_TEXTURE_2D_ARRAY,
                            GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BUFFER};
  for (GLint unit = 0; unit < units; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    for (GLenum target : targets) glBindTexture(target, 0);
  }
  // The unbinding loop ends on the last unit, and the check requires GL_ACTIVE_TEXTURE to be
  // GL_TEXTURE0, so unit 0 is made active again. glBindSampler takes the unit number directly and
  // does not depend on the active unit.
  glActiveTexture(GL_TEXTURE0);
  for (GLint unit = 0; unit < units; ++unit) glBindSampler(static_cast<GLuint>(unit), 0);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // The rows loop below then sets each Enabled and EnabledAt row to its default, repeating some of
  // these capabilities with the same value.
  for (const Binding& c : kCapabilities) glDisable(c.query);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_ONE, GL_ZERO);
  for (const StateRow& row : kStateRows) {
    if (row.query == Query::Enabled) (row.defaults[0] != 0 ? glEnable : glDisable)(row.pname);
    if (row.query == Query::EnabledAt) (row.defaults[0] != 0 ? glEnablei : glDisablei)(row.pname, row.index);
  }
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glPolygonOffset(0.0f, 0.0f);
  glProvokingVertex(GL_LAST_VERTEX_CONVENTION);
  glDepthFunc(GL_LESS);
  // glStencilFunc sets front and back faces together, which covers both the GL_STENCIL_FUNC and
  // GL_STENCIL_BACK_FUNC rows.
  glStencilFunc(GL_ALWAYS, 0, ~0u);
  // Without an index, glColorMask sets the write mask of every draw buffer, covering all eight
  // GL_COLOR_WRITEMASK rows.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glLogicOp(GL_COPY);
  glSampleCoverage(1.0f, GL_FALSE);
  // All 32 bits of sample-mask word 0 are set, which reads back as the signed -1 kept in
  // kAllSamples.
  glSampleMaski(0, ~0u);
  glMinSampleShading(0.0f);
  // Every pack and unpack store value defaults to 0 except the two alignments, which are set to 4
  // just after.
  for (GLenum pack : {GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST, GL_UNPACK_ROW_LENGTH, GL_UNPACK_IMAGE_HEIGHT,
                      GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SKIP_IMAGES, GL_PACK_SWAP_BYTES,
                      GL_PACK_LSB_FIRST, GL_PACK_ROW_LENGTH, GL_PACK_IMAGE_HEIGHT, GL_PACK_SKIP_ROWS,
                      GL_PACK_SKIP_PIXELS, GL_PACK_SKIP_IMAGES})
    glPixelStorei(pack, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindBuffer(GL_COPY_READ_BUFFER, 0);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindProgramPipeline(0);
  // Framebuffers and viewport are set last and come from the caller, because they are the host's
  // own objects, not fixed defaults.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, bindings.drawFramebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, bindings.readFramebuffer);
  glViewport(bindings.viewport[0], bindings.viewport[1], bindings.viewport[2], bindings.viewport[3]);
}

// Reads state in a fixed order and returns at the first difference. The order is: pending error,
// object bindings, active unit, per-unit texture and sampler bindings, polygon mode, capabilities,
// blend equations and factors, table rows, and finally framebuffers and viewport.
std::string CheckDefaultState(const HostBindings& expected) {
  // The first pending error is reported by name. The empty loop drains any further queued errors
  // so that the next check starts with a clear queue.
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

  // Checked before the unit loop moves the active unit. Setting it back to GL_TEXTURE0 afterwards
  // restores the entry state only because the entry value was verified here. For example,
  // GL_TEXTURE0 + 2 gives "active texture unit is 2, not 0".
  if (GLint unit = Integer(GL_ACTIVE_TEXTURE); unit != GL_TEXTURE0)
    return "active texture unit is " + std::to_string(unit - GL_TEXTURE0) + ", not 0";
  const GLint units = std::min(Integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 96);
  std::string found;
  // Stops at the first unit with a nonzero binding: the break ends the target loop, and
  // found.empty() ends the unit loop and skips that unit's sampler check. GL_SAMPLER_BINDING is
  // read for the active unit.
  for (GLint unit = 0; unit < units && found.empty(); ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    for (const Binding& b : kTextureBindings)
      if (GLint v = Integer(b.query); v != 0) {
        found = std::string(b.name) + " on unit " + std::to_string(unit) + " is " + std::to_string(v) + ", not 0";
        break;
      }
    if (GLint v = Integer(GL_SAMPLER_BINDING); found.empty() && v != 0)
      found = "GL_SAMPLER_BINDING on unit " + std::to_string(unit) + " is " + std::to_string(v) + ", not 0";
  }
  // Unit 0 is restored before the early return, so a failed check also leaves unit 0 active.
  glActiveTexture(GL_TEXTURE0);
  if (!found.empty()) return found;

  // Prefilled with GL_FILL; only the first of the two values is compared.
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
  // Each factor is compared with its own wanted value: GL_ONE for the sources and GL_ZERO for the
  // destinations.
  for (const auto& f : blendFunctions)
    if (GLint v = Integer(f.query); v != f.want) return std::string(f.name) + " is " + Hex(v) + ", not " + Hex(f.want);

  // Compares the first count values of each row for exact equality, so a float default such as 1
  // for GL_SAMPLE_COVERAGE_VALUE must read back as exactly 1.
  for (const StateRow& row : kStateRows) {
    double read[4] = {};
    ReadRow(row, read);
    const std::vector<double> now(read, read + row.count), wanted(row.defaults, row.defaults + row.count);
    if (now != wanted) return RowName(row) + " is " + ValueText(row.shown, now) + ", not " + ValueText(row.shown, wanted);
  }

  // The host's framebuffer names are compared as GLint, the type glGetIntegerv returns.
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
  // Reached only when every value matched. Any error raised by this check's own queries, such as a
  // query the context does not accept, is reported here, not as a state difference.
  if (GLenum error = glGetError(); error != GL_NO_ERROR) return std::string("GL error raised while checking: ") + ErrorName(error);
  return "";
}

namespace {

// Builds a StateSnapshot entry by entry. The Binding overload reads up to four integers with
// glGetIntegerv and keeps the first count.
struct Snapshotter {
  StateSnapshot snapshot;
  void Add(std::string what, std::vector<double> values, Shown how) {
    snapshot.values.push_back({std::move(what), std::move(values), static_cast<int>(how)});
  }
  void Add(const Binding& b, Shown how, int count = 1) {
    GLint v[4] = {};
    glGetIntegerv(b.query, v);
    Add(b.name, std::vector<double>(v, v + count), how);
  }
};

}  // namespace

// Appends entries in a fixed order: table rows, capabilities, object bindings, polygon mode, blend
// and framebuffer values, viewport and scissor box, active unit, then texture and sampler bindings
// on units 0 to 15. Last come six parameters and the swizzle of each texture in inputs.
// SnapshotDifference matches entries by position, so two snapshots compare meaningfully only when
// taken with the same inputs in the same order.
StateSnapshot TakeStateSnapshot(const std::vector<uint32_t>& inputs) {
  Snapshotter s;
  for (const StateRow& row : kStateRows) {
    double read[4] = {};
    ReadRow(row, read);
    s.Add(RowName(row), std::vector<double>(read, read + row.count), row.shown);
  }
  for (const Binding& c : kCapabilities) s.Add(c.name, {glIsEnabled(c.query) ? 1.0 : 0.0}, Shown::Switch);
  for (const Binding& b : kBufferBindings) s.Add(b, Shown::Number);
  s.Add({GL_POLYGON_MODE, "GL_POLYGON_MODE"}, Shown::Enum, 2);
  for (const Binding& b : {Binding{GL_BLEND_EQUATION_RGB, "GL_BLEND_EQUATION_RGB"},
                           Binding{GL_BLEND_EQUATION_ALPHA, "GL_BLEND_EQUATION_ALPHA"},
                           Binding{GL_BLEND_SRC_RGB, "GL_BLEND_SRC_RGB"}, Binding{GL_BLEND_DST_RGB, "GL_BLEND_DST_RGB"},
                           Binding{GL_BLEND_SRC_ALPHA, "GL_BLEND_SRC_ALPHA"},
                           Binding{GL_BLEND_DST_ALPHA, "GL_BLEND_DST_ALPHA"},
                           Binding{GL_DRAW_FRAMEBUFFER_BINDING, "GL_DRAW_FRAMEBUFFER_BINDING"},
                           Binding{GL_READ_FRAMEBUFFER_BINDING, "GL_READ_FRAMEBUFFER_BINDING"},
                           Binding{GL_DRAW_BUFFER0, "GL_DRAW_BUFFER0"}})
    s.Add(b, b.query == GL_DRAW_FRAMEBUFFER_BINDING || b.query == GL_READ_FRAMEBUFFER_BINDING ? Shown::Number
                                                                                             : Shown::Enum);
  s.Add({GL_VIEWPORT, "GL_VIEWPORT"}, Shown::Number, 4);
  s.Add({GL_SCISSOR_BOX, "GL_SCISSOR_BOX"}, Shown::Number, 4);
  // The entry's active unit is recorded before the unit loop moves it, and it is set back at the
  // end.
  const GLint active = Integer(GL_ACTIVE_TEXTURE);
  s.Add("GL_ACTIVE_TEXTURE", {static_cast<double>(active)}, Shown::Enum);
  for (GLint unit = 0; unit < kSnapshotUnits; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    s.Add("GL_TEXTURE_BINDING_2D on unit " + std::to_string(unit), {static_cast<double>(Integer(GL_TEXTURE_BINDING_2D))},
          Shown::Number);
    s.Add("GL_SAMPLER_BINDING on unit " + std::to_string(unit), {static_cast<double>(Integer(GL_SAMPLER_BINDING))},
          Shown::Number);
  }
  glActiveTexture(GL_TEXTURE0);
  // Each input is read by binding it to GL_TEXTURE_2D on unit 0. The binding found there is saved
  // first and rebound afterwards, and then the entry's active unit is restored.
  const GLint unit0 = Integer(GL_TEXTURE_BINDING_2D);
  for (uint32_t texture : inputs) {
    glBindTexture(GL_TEXTURE_2D, texture);
    const std::string of = " of input texture " + std::to_string(texture);
    for (const Binding& p : {Binding{GL_TEXTURE_MIN_FILTER, "GL_TEXTURE_MIN_FILTER"},
                             Binding{GL_TEXTURE_MAG_FILTER, "GL_TEXTURE_MAG_FILTER"},
                             Binding{GL_TEXTURE_WRAP_S, "GL_TEXTURE_WRAP_S"}, Binding{GL_TEXTURE_WRAP_T, "GL_TEXTURE_WRAP_T"},
                             Binding{GL_TEXTURE_BASE_LEVEL, "GL_TEXTURE_BASE_LEVEL"},
                             Binding{GL_TEXTURE_MAX_LEVEL, "GL_TEXTURE_MAX_LEVEL"}}) {
      GLint v = 0;
      glGetTexParameteriv(GL_TEXTURE_2D, p.query, &v);
      // Base and max level show as numbers; filter and wrap modes show as enums.
      s.Add(p.name + of, {static_cast<double>(v)}, p.query == GL_TEXTURE_BASE_LEVEL || p.query == GL_TEXTURE_MAX_LEVEL
                                                       ? Shown::Number
                                                       : Shown::Enum);
    }
    GLint swizzle[4] = {};
    // The swizzle query returns all four components in one call, in red, green, blue, alpha order.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    s.Add("GL_TEXTURE_SWIZZLE_RGBA" + of, std::vector<double>(swizzle, swizzle + 4), Shown::Enum);
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(unit0));
  glActiveTexture(static_cast<GLenum>(active));
  return s.snapshot;
}

// Walks entries by position up to the shorter list and returns at the first whose values differ in
// any element or in count. The message puts the value the call left first and the entry value
// second. The display kind is taken from the entry snapshot.
std::string SnapshotDifference(const StateSnapshot& entered, const StateSnapshot& left) {
  for (size_t i = 0; i < entered.values.size() && i < left.values.size(); ++i) {
    const std::string& what = entered.values[i].what;
    const std::vector<double>& was = entered.values[i].values;
    const std::vector<double>& now = left.values[i].values;
    if (now == was) continue;
    const auto shown = static_cast<Shown>(entered.values[i].shown);
    if (shown == Shown::Switch)
      return what + " is " + ValueText(shown, now) + ", not " + ValueText(shown, was) + " as the host entered with it";
    return what + " is " + ValueText(shown, now) + ", not the " + ValueText(shown, was) + " the host entered with";
  }
  return "";
}

}  // namespace ffglhost
