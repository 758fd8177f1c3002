// The GL state a host's `process` call enters with. Hosts are asked to call
// with the context at its defaults, but real ones slip: a CW front face with
// culling on hides the passes' quads, a pixel-unpack buffer makes every
// target fail, a sampler object overrides how the input is filtered. The
// list below is every piece of GL 4.1 core state that can change what a pass
// draws, what making or clearing a target does, or what sampling returns,
// and it says for each what the plug-in does with it. `HostEntryState` does
// it: taken first thing in the call, it puts what the passes need in place
// (only what differs, so a tidy host costs queries only) and, when the call
// ends, the host's values back.
//
//   const HostEntryState entry(scope, frame, sampler);   // first thing in process
//   ...                                                   // the destructor puts the host's values back
#pragma once
#include <GL/glew.h>

#include <cstdint>

#include "ffgl/FFGLTypes.h"

namespace ffglex {

enum class EntryHandling {
  SetAndPutBack,  // set to what the passes need for the call; the host's value comes back at its end
  Unaffected,     // nothing the passes do depends on it (tests show it); left as the host had it
  HostsChoice,    // the host's value is meant to shape the picture, and stands
};

struct EntryItem {
  const char* name;  // as `ffglhost validate` and `ffglhost render --slip` name it
  EntryHandling handling;
  const char* what;  // what the plug-in does with it
};

// The list, in the order of the GL state tables: rasterization, per-fragment
// operations, multisampling, framebuffers, pixel transfer, textures and
// samplers, the host's input texture, programs and bindings. Not listed,
// since they cannot change a pass: hints (the implementation's freedom),
// point and line state (the passes draw triangles), primitive restart and
// the indirect buffer (no indexed or indirect draws), the read colour clamp
// (no pixels are read back), queries and conditional rendering (no host
// keeps them open across a call).
inline constexpr EntryItem kEntryItems[] = {
    {"front-face", EntryHandling::Unaffected, "culling is off in the passes, so the front face culls nothing"},
    {"cull-face", EntryHandling::SetAndPutBack, "face culling off"},
    {"cull-mode", EntryHandling::Unaffected, "culling is off in the passes, so the cull mode culls nothing"},
    {"polygon-mode", EntryHandling::SetAndPutBack, "GL_FILL for front and back"},
    {"polygon-smooth", EntryHandling::SetAndPutBack, "polygon smoothing off"},
    {"polygon-offset", EntryHandling::Unaffected, "no depth test in the passes, so an offset depth changes no pixel"},
    {"rasterizer-discard", EntryHandling::SetAndPutBack, "rasterizer discard off"},
    {"clip-distances", EntryHandling::SetAndPutBack, "clip distances 0 to 7 off (no pass writes one)"},
    {"depth-clamp", EntryHandling::Unaffected, "the passes draw at depth 0, inside the clip volume"},
    {"provoking-vertex", EntryHandling::SetAndPutBack,
     "the last vertex: no pass has a flat output, but a rasterizer may set up a triangle from its provoking vertex "
     "and round otherwise"},
    {"scissor-test", EntryHandling::SetAndPutBack, "the scissor test of viewport 0 off"},
    {"depth-test", EntryHandling::SetAndPutBack, "depth test off (its function and mask then do nothing)"},
    {"stencil-test", EntryHandling::SetAndPutBack, "stencil test off (its functions, operations and masks then do nothing)"},
    {"blend", EntryHandling::SetAndPutBack,
     "blending off on each draw buffer the passes write (its functions, equations and colour then do nothing)"},
    {"colour-mask", EntryHandling::SetAndPutBack, "every channel written on each draw buffer the passes write"},
    {"logic-op", EntryHandling::SetAndPutBack, "the colour logic op off"},
    {"dither", EntryHandling::Unaffected, "the passes' float targets are not dithered; the host's setting stands"},
    {"framebuffer-srgb", EntryHandling::HostsChoice,
     "the passes' own targets are linear, so nothing is encoded there; into an sRGB host framebuffer the host's "
     "choice encodes the picture"},
    {"multisample", EntryHandling::SetAndPutBack,
     "over a multisampled host framebuffer, multisampling on (the passes' own targets have one sample)"},
    {"alpha-to-coverage", EntryHandling::SetAndPutBack, "over a multisampled host framebuffer, off"},
    {"alpha-to-one", EntryHandling::SetAndPutBack, "over a multisampled host framebuffer, off"},
    {"sample-coverage", EntryHandling::SetAndPutBack, "over a multisampled host framebuffer, off"},
    {"sample-mask", EntryHandling::SetAndPutBack, "over a multisampled host framebuffer, off"},
    {"sample-shading", EntryHandling::SetAndPutBack, "over a multisampled host framebuffer, off"},
    {"draw-buffers", EntryHandling::HostsChoice,
     "the host framebuffer's draw buffers are its own: the picture goes where they send it"},
    {"read-framebuffer", EntryHandling::SetAndPutBack,
     "the passes bind their targets for drawing and reading; the host's draw and read bindings come back each as "
     "found"},
    {"unpack-buffer", EntryHandling::SetAndPutBack, "no pixel-unpack buffer while targets are made"},
    {"pack-buffer", EntryHandling::Unaffected, "the plug-in reads no pixels back"},
    {"unpack-store", EntryHandling::Unaffected, "targets are made without pixel data, so nothing is unpacked"},
    {"pack-store", EntryHandling::Unaffected, "the plug-in reads no pixels back"},
    {"active-unit", EntryHandling::SetAndPutBack, "unit 0 active"},
    {"sampler-objects", EntryHandling::SetAndPutBack,
     "the plug-in's own sampler (linear, clamp to edge: how its targets are made) on each unit where the host had "
     "one"},
    {"input-filter", EntryHandling::SetAndPutBack,
     "the input sampled through the plug-in's own sampler (linear, no mipmaps) when its own filter differs; the "
     "texture is not changed"},
    {"input-wrap", EntryHandling::SetAndPutBack,
     "the input sampled through the plug-in's own sampler (clamp to edge) when its own wrap differs; the texture "
     "is not changed"},
    {"input-swizzle", EntryHandling::SetAndPutBack, "the input texture's swizzle the identity for the call"},
    {"input-base-level", EntryHandling::SetAndPutBack,
     "the input texture's base level 0 for the call (its maximum level and level-of-detail settings then do "
     "nothing: the sampler has no mipmap filter)"},
    {"program", EntryHandling::SetAndPutBack, "the passes use their own programs; the host's comes back"},
    {"vertex-array", EntryHandling::SetAndPutBack, "the passes bind their own vertex arrays; the host's comes back"},
    {"unused-bindings", EntryHandling::Unaffected,
     "the passes draw from their vertex arrays without buffers of the context's other targets, a renderbuffer or "
     "a program pipeline"},
};

// What a plug-in's calls may use: the texture units its passes bind (a bit
// each) and the draw buffers of its own targets (0 .. drawBuffers - 1). A
// plug-in whose passes bind through a record that takes each unit's sampler
// as it first binds there (kivfx::FrameBindings) gives no units: then only
// unit 0 is made active and the samplers are that record's.
struct EntryScope {
  uint32_t units = 0x3;
  GLuint drawBuffers = 1;
};

// The sampler a unit the passes bind on should have: the plug-in's own
// where the host left a sampler object of its own, and everywhere when the
// inputs' own filter or wrap is not what the passes mean (`forInputs`).
struct EntrySamplers {
  GLuint sampler = 0;  // the plug-in's own (0: none)
  bool forInputs = false;
  // For a unit whose sampler binding the host left at `host`.
  GLuint For(GLuint host) const { return host != 0 || forInputs ? sampler : 0; }
};

class HostEntryState {
 public:
  // `frame` gives the input textures (records that are null or name no
  // texture are skipped); `sampler` is the plug-in's own sampler object (0:
  // none, then the inputs' own filter and wrap apply).
  HostEntryState(const EntryScope& scope, const ProcessOpenGLStruct* frame, GLuint sampler);
  ~HostEntryState();
  HostEntryState(const HostEntryState&) = delete;
  HostEntryState& operator=(const HostEntryState&) = delete;

  // What the units the scope leaves out need (see EntrySamplers).
  EntrySamplers Samplers() const { return samplers_; }

  static constexpr int kMaxUnits = 32;
  static constexpr GLuint kMaxDrawBuffers = 8;
  static constexpr uint32_t kMaxInputs = 2;

 private:
  void TakeUnits();
  bool TakeInputs(const ProcessOpenGLStruct* frame);
  void BindSamplers();
  void TakeMultisampling();
  void GiveInputsBack();
  void GiveUnitsBack();

  struct Input {
    GLuint texture = 0;
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    GLint baseLevel = 0;
    bool swizzled = false;
  };

  EntryScope scope_;
  EntrySamplers samplers_;
  GLint activeUnit_ = GL_TEXTURE0;
  GLint program_ = 0;
  GLint vertexArray_ = 0;
  GLint unpackBuffer_ = 0;
  GLint polygonMode_[2] = {GL_FILL, GL_FILL};
  GLint provokingVertex_ = GL_LAST_VERTEX_CONVENTION;
  uint32_t capabilitiesOn_ = 0;   // a bit per capability of the list that was on
  uint32_t multisampleOn_ = 0;    // the same for the multisample operations
  bool multisamplingOff_ = false;
  uint32_t blended_ = 0;          // draw buffers that blended
  uint32_t masked_ = 0;           // draw buffers with a channel masked
  GLboolean masks_[kMaxDrawBuffers][4] = {};
  uint32_t samplerUnits_ = 0;     // units whose sampler binding changed
  GLuint hostSamplers_[kMaxUnits] = {};
  Input inputs_[kMaxInputs];
  uint32_t inputCount_ = 0;
};

}  // namespace ffglex
