#include "ffgl/HostEntryState.h"

#include <algorithm>
#include <iterator>

namespace ffglex {

namespace {

// Capabilities the passes need off (the scissor test is per viewport and
// taken apart; the multisample operations only matter over a multisampled
// host framebuffer).
// Clip distances 0 to 7: GL_MAX_CLIP_DISTANCES is at least 8.
constexpr GLenum kOffCapabilities[] = {
    GL_CULL_FACE,          GL_POLYGON_SMOOTH,     GL_RASTERIZER_DISCARD, GL_COLOR_LOGIC_OP,
    GL_DEPTH_TEST,         GL_STENCIL_TEST,       GL_CLIP_DISTANCE0,     GL_CLIP_DISTANCE0 + 1,
    GL_CLIP_DISTANCE0 + 2, GL_CLIP_DISTANCE0 + 3, GL_CLIP_DISTANCE0 + 4, GL_CLIP_DISTANCE0 + 5,
    GL_CLIP_DISTANCE0 + 6, GL_CLIP_DISTANCE0 + 7,
};
constexpr GLenum kOffMultisampleOperations[] = {GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_ALPHA_TO_ONE,
                                                GL_SAMPLE_COVERAGE, GL_SAMPLE_MASK, GL_SAMPLE_SHADING};
constexpr uint32_t kScissorBit = 1u << 31;
static_assert(std::size(kOffCapabilities) < 31, "a bit each, and one for the scissor test");

constexpr GLint kIdentitySwizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};

bool IsIdentity(const GLint swizzle[4]) { return std::equal(swizzle, swizzle + 4, kIdentitySwizzle); }

}  // namespace

HostEntryState::HostEntryState(const EntryScope& scope, const ProcessOpenGLStruct* frame, GLuint sampler)
    : scope_(scope) {
  samplers_.sampler = sampler;
  scope_.drawBuffers = std::min(scope_.drawBuffers, kMaxDrawBuffers);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit_);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray_);
  glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer_);
  glGetIntegerv(GL_POLYGON_MODE, polygonMode_);
  glGetIntegerv(GL_PROVOKING_VERTEX, &provokingVertex_);
  for (size_t i = 0; i < std::size(kOffCapabilities); ++i)
    if (glIsEnabled(kOffCapabilities[i])) capabilitiesOn_ |= 1u << i;
  if (glIsEnabledi(GL_SCISSOR_TEST, 0)) capabilitiesOn_ |= kScissorBit;
  for (GLuint i = 0; i < scope_.drawBuffers; ++i) {
    if (glIsEnabledi(GL_BLEND, i)) blended_ |= 1u << i;
    glGetBooleani_v(GL_COLOR_WRITEMASK, i, masks_[i]);
    if (!(masks_[i][0] && masks_[i][1] && masks_[i][2] && masks_[i][3])) masked_ |= 1u << i;
  }
  TakeMultisampling();

  // Only what differs from what the passes need is set.
  if (program_ != 0) glUseProgram(0);
  if (vertexArray_ != 0) glBindVertexArray(0);
  if (unpackBuffer_ != 0) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  if (polygonMode_[0] != GL_FILL || polygonMode_[1] != GL_FILL) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  if (provokingVertex_ != GL_LAST_VERTEX_CONVENTION) glProvokingVertex(GL_LAST_VERTEX_CONVENTION);
  for (size_t i = 0; i < std::size(kOffCapabilities); ++i)
    if (capabilitiesOn_ & (1u << i)) glDisable(kOffCapabilities[i]);
  if (capabilitiesOn_ & kScissorBit) glDisablei(GL_SCISSOR_TEST, 0);
  for (GLuint i = 0; i < scope_.drawBuffers; ++i) {
    if (blended_ & (1u << i)) glDisablei(GL_BLEND, i);
    if (masked_ & (1u << i)) glColorMaski(i, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }

  // The units last: each is made active in turn, unit 0 at the end, where
  // the inputs are looked at and which the passes expect active.
  TakeUnits();
  samplers_.forInputs = TakeInputs(frame);
  BindSamplers();
}

// The passes' own targets have one sample: these matter only over a
// multisampled host framebuffer. They are asked for all the same: asking
// the framebuffer for its samples costs more than all of them.
void HostEntryState::TakeMultisampling() {
  multisamplingOff_ = !glIsEnabled(GL_MULTISAMPLE);
  for (size_t i = 0; i < std::size(kOffMultisampleOperations); ++i)
    if (glIsEnabled(kOffMultisampleOperations[i])) multisampleOn_ |= 1u << i;
  if (multisamplingOff_) glEnable(GL_MULTISAMPLE);
  for (size_t i = 0; i < std::size(kOffMultisampleOperations); ++i)
    if (multisampleOn_ & (1u << i)) glDisable(kOffMultisampleOperations[i]);
}

// The host's sampler objects on every unit of the scope. Ends with unit 0
// active.
void HostEntryState::TakeUnits() {
  GLint active = activeUnit_ - GL_TEXTURE0;
  for (int unit = kMaxUnits - 1; unit >= 0; --unit) {
    if ((scope_.units & (1u << unit)) == 0) continue;
    if (active != unit) glActiveTexture(GL_TEXTURE0 + unit);
    active = unit;
    GLint sampler = 0;
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    hostSamplers_[unit] = static_cast<GLuint>(sampler);
  }
  if (active != 0) glActiveTexture(GL_TEXTURE0);
}

// A sampler object of the host gives way to the plug-in's own, which
// samples as the passes' targets are made; so does no sampler at all when an
// input's own filter or wrap is not what the passes mean.
void HostEntryState::BindSamplers() {
  for (int unit = 0; unit < kMaxUnits; ++unit) {
    if ((scope_.units & (1u << unit)) == 0) continue;
    const GLuint wanted = samplers_.For(hostSamplers_[unit]);
    if (wanted == hostSamplers_[unit]) continue;
    glBindSampler(static_cast<GLuint>(unit), wanted);
    samplerUnits_ |= 1u << unit;
  }
}

// The inputs' own state that no sampler object covers, looked at on unit 0
// (where the passes find no texture of the host): the swizzle and the base level are put
// right on the texture for the call. Returns whether an
// input's own filter or wrap is not what the passes mean (linear, clamp to
// edge), so that the inputs must be sampled through the plug-in's sampler.
bool HostEntryState::TakeInputs(const ProcessOpenGLStruct* frame) {
  if (frame == nullptr || frame->inputTextures == nullptr) return false;
  bool needSampler = false;
  const uint32_t count = std::min(frame->numInputTextures, kMaxInputs);
  for (uint32_t i = 0; i < count; ++i) {
    const FFGLTextureStruct* record = frame->inputTextures[i];
    if (record == nullptr || record->Handle == 0 || !glIsTexture(record->Handle)) continue;
    Input& input = inputs_[inputCount_++];
    input.texture = record->Handle;
    glBindTexture(GL_TEXTURE_2D, input.texture);
    GLint minFilter = GL_LINEAR, magFilter = GL_LINEAR, wrapS = GL_CLAMP_TO_EDGE, wrapT = GL_CLAMP_TO_EDGE;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, input.swizzle);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &input.baseLevel);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    needSampler = needSampler || minFilter != GL_LINEAR || magFilter != GL_LINEAR || wrapS != GL_CLAMP_TO_EDGE ||
                  wrapT != GL_CLAMP_TO_EDGE;
    input.swizzled = !IsIdentity(input.swizzle);
    if (input.swizzled) glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, kIdentitySwizzle);
    if (input.baseLevel != 0) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  }
  if (inputCount_ > 0) glBindTexture(GL_TEXTURE_2D, 0);
  return needSampler;
}

HostEntryState::~HostEntryState() {
  GiveInputsBack();
  GiveUnitsBack();
  if (program_ != 0) glUseProgram(static_cast<GLuint>(program_));
  if (vertexArray_ != 0) glBindVertexArray(static_cast<GLuint>(vertexArray_));
  if (unpackBuffer_ != 0) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer_));
  if (polygonMode_[0] != GL_FILL || polygonMode_[1] != GL_FILL) {
    // A core context sets both faces at once; they differ only in a
    // compatibility one, where each is put back.
    if (polygonMode_[0] == polygonMode_[1]) {
      glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(polygonMode_[0]));
    } else {
      glPolygonMode(GL_FRONT, static_cast<GLenum>(polygonMode_[0]));
      glPolygonMode(GL_BACK, static_cast<GLenum>(polygonMode_[1]));
    }
  }
  if (provokingVertex_ != GL_LAST_VERTEX_CONVENTION) glProvokingVertex(static_cast<GLenum>(provokingVertex_));
  for (size_t i = 0; i < std::size(kOffCapabilities); ++i)
    if (capabilitiesOn_ & (1u << i)) glEnable(kOffCapabilities[i]);
  if (capabilitiesOn_ & kScissorBit) glEnablei(GL_SCISSOR_TEST, 0);
  for (GLuint i = 0; i < scope_.drawBuffers; ++i) {
    if (blended_ & (1u << i)) glEnablei(GL_BLEND, i);
    if (masked_ & (1u << i)) glColorMaski(i, masks_[i][0], masks_[i][1], masks_[i][2], masks_[i][3]);
  }
  if (multisamplingOff_) glDisable(GL_MULTISAMPLE);
  for (size_t i = 0; i < std::size(kOffMultisampleOperations); ++i)
    if (multisampleOn_ & (1u << i)) glEnable(kOffMultisampleOperations[i]);
}

// The passes leave unit 0 active and every unit they used without a texture.
void HostEntryState::GiveInputsBack() {
  bool bound = false;
  // Backwards: a mixer may get one texture twice, the second look after the first change.
  for (uint32_t i = inputCount_; i-- > 0;) {
    const Input& input = inputs_[i];
    if (!input.swizzled && input.baseLevel == 0) continue;
    glBindTexture(GL_TEXTURE_2D, input.texture);
    bound = true;
    if (input.swizzled) glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, input.swizzle);
    if (input.baseLevel != 0) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, input.baseLevel);
  }
  if (bound) glBindTexture(GL_TEXTURE_2D, 0);
}

void HostEntryState::GiveUnitsBack() {
  for (int unit = 0; unit < kMaxUnits; ++unit)
    if (samplerUnits_ & (1u << unit)) glBindSampler(static_cast<GLuint>(unit), hostSamplers_[unit]);
  if (activeUnit_ != GL_TEXTURE0) glActiveTexture(static_cast<GLenum>(activeUnit_));
}

}  // namespace ffglex
