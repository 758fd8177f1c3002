/*
 * Holds a table of deliberate changes ("slips") to the GL state a host enters a process call with,
 * one per named item. Callers pick slips by name and derive from them the host framebuffer they
 * need. EntrySlipper owns the GL objects the slips bind, sets the slips with Apply and puts the
 * host state back with Undo. SlippingGuard wraps a StateGuard. Before a process call it applies
 * the slips and takes a snapshot. After the call it compares a new snapshot with that one, undoes
 * the slips, reports any difference through the guard, and only then lets the guard finish its own
 * check.
 */
#include "host/EntrySlips.h"

#include <GL/glew.h>

#include <algorithm>

#include "host/FFGLABI.h"
#include "system/HostError.h"

namespace ffglhost {

namespace {

// These are the smallest shaders that link: a point at the origin and plain white output. They are
// built into program_ only so the "program" slip has a host program to put in use.
const char* const kHostVertexText = R"(#version 410 core
void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
)";
const char* const kHostFragmentText = R"(#version 410 core
out vec4 colour;
void main() { colour = vec4(1.0); }
)";

// The units the sampler slip covers: more than a plug-in's passes commonly use.
constexpr GLuint kSlipUnits = 16;
// The clip-distance enums are consecutive, so kClipDistance0 + i for i from 0 to 7 reaches
// GL_CLIP_DISTANCE7.
constexpr GLenum kClipDistance0 = GL_CLIP_DISTANCE0;

}  // namespace

// The table is a function-local static, built on the first call and kept for the life of the
// process. The pointers SlipsNamed hands out therefore stay valid, and their address order matches
// the order of the list. Only depth-test and stencil-test need depth and stencil, and only the six
// sample items need samples.
const std::vector<EntrySlip>& EntrySlips() {
  static const std::vector<EntrySlip> slips = {
      {"front-face", "a CW front face (culling off)", false, false},
      {"cull-face", "face culling with a CW front face", false, false},
      {"cull-mode", "culling of GL_FRONT_AND_BACK", false, false},
      {"polygon-mode", "polygon mode GL_LINE", false, false},
      {"polygon-smooth", "polygon smoothing on", false, false},
      {"polygon-offset", "a polygon offset (factor 4, units 64)", false, false},
      {"rasterizer-discard", "rasterizer discard on", false, false},
      {"clip-distances", "clip distances 0 to 7 enabled", false, false},
      {"depth-clamp", "depth clamping on", false, false},
      {"provoking-vertex", "the first vertex as the provoking vertex", false, false},
      {"scissor-test", "a scissor test around a quarter of the picture", false, false},
      {"depth-test", "a depth test that passes nothing, over a depth buffer", true, false},
      {"stencil-test", "a stencil test that passes nothing, over a stencil buffer", true, false},
      {"blend", "additive blending", false, false},
      {"colour-mask", "a colour mask with green and alpha off", false, false},
      {"logic-op", "the colour logic op GL_COPY_INVERTED", false, false},
      {"dither", "dithering off", false, false},
      {"framebuffer-srgb", "sRGB encoding on, over a linear framebuffer", false, false},
      {"multisample", "multisampling off, over a multisampled framebuffer", false, true},
      {"alpha-to-coverage", "alpha to coverage, over a multisampled framebuffer", false, true},
      {"alpha-to-one", "alpha to one, over a multisampled framebuffer", false, true},
      {"sample-coverage", "a sample coverage of 0.5, over a multisampled framebuffer", false, true},
      {"sample-mask", "a sample mask of one sample, over a multisampled framebuffer", false, true},
      {"sample-shading", "per-sample shading, over a multisampled framebuffer", false, true},
      {"read-framebuffer", "the framebuffer bound for drawing only (another one for reading)", false, false},
      {"unpack-buffer", "a pixel-unpack buffer bound", false, false},
      {"pack-buffer", "a pixel-pack buffer bound", false, false},
      {"unpack-store", "unpack alignment 1, row length 123, skip rows 3 and the other unpack parameters set", false,
       false},
      {"pack-store", "pack alignment 1, row length 123, skip rows 3 and the other pack parameters set", false, false},
      {"active-unit", "texture unit 2 active", false, false},
      {"sampler-objects", "sampler objects (nearest, repeat) bound on units 0 to 15", false, false},
      {"input-filter", "the input texture's own filter a mipmap filter without mipmaps (nearest magnification)",
       false, false},
      {"input-wrap", "the input texture's own wrap GL_REPEAT", false, false},
      {"input-swizzle", "the input texture's own swizzle (blue, green, red, one)", false, false},
      {"input-base-level", "the input texture's base level 1, which it does not have", false, false},
      {"program", "a program of the host in use", false, false},
      {"vertex-array", "a vertex array of the host bound", false, false},
      {"unused-bindings",
       "buffers bound on the array, uniform and copy targets, a renderbuffer and a program pipeline bound", false,
       false},
  };
  return slips;
}

// Walks the names in order. An empty list gives no slips. A repeated name is kept once, so
// {"blend", "cull-face", "blend"} gives cull-face then blend. "all" wherever it stands returns the
// whole table at once, so names after it are never checked, not even unknown ones.
std::vector<const EntrySlip*> SlipsNamed(const std::vector<std::string>& names) {
  std::vector<const EntrySlip*> chosen;
  for (const std::string& name : names) {
    if (name == "all") {
      // Cleared so that slips chosen before "all" do not appear twice.
      chosen.clear();
      for (const EntrySlip& slip : EntrySlips()) chosen.push_back(&slip);
      return chosen;
    }
    const auto found = std::find_if(EntrySlips().begin(), EntrySlips().end(),
                                    [&](const EntrySlip& slip) { return name == slip.item; });
    if (found == EntrySlips().end()) {
      std::string items;
      // Joins every item name with ", " (the separator goes only before the second and later
      // names), so the error lists all valid choices.
      for (const EntrySlip& slip : EntrySlips()) items += std::string(items.empty() ? "" : ", ") + slip.item;
      throw HostError("\"" + name + "\" is no item of the entry state; give all or one or more of " + items);
    }
    if (std::find(chosen.begin(), chosen.end(), &*found) == chosen.end()) chosen.push_back(&*found);
  }
  std::sort(chosen.begin(), chosen.end());  // the table is one vector: address order is the list's order
  return chosen;
}

// ORs the depth-stencil needs and sets kSlipSamples (4) samples if any slip needs them; other
// fields keep HostFramebufferKind's defaults. Example: {depth-test, blend} gives depthStencil true
// and the default samples.
HostFramebufferKind FramebufferFor(const std::vector<const EntrySlip*>& slips) {
  HostFramebufferKind kind;
  for (const EntrySlip* slip : slips) {
    kind.depthStencil = kind.depthStencil || slip->needsDepthStencil;
    if (slip->needsSamples) kind.samples = kSlipSamples;
  }
  return kind;
}

// Needs the context current. Each name is bound and then unbound so it becomes a real object while
// every binding is left at 0.
EntrySlipper::EntrySlipper(int width, int height)
    : width_(width), height_(height), program_(kHostVertexText, kHostFragmentText) {
  // Names become objects once bound.
  glBindVertexArray(vertexArray_.id());
  glBindVertexArray(0);
  // GL_COPY_WRITE_BUFFER serves only as a place to allocate each buffer, and it is set back to 0
  // after the loop.
  for (GLuint buffer : {unpackBuffer_.id(), packBuffer_.id(), otherBuffer_.id()}) {
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    // Too small for any picture: a target made from it fails.
    glBufferData(GL_COPY_WRITE_BUFFER, 16, nullptr, GL_STATIC_DRAW);
  }
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_.id());
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  // The sampler (nearest, repeat) is what the sampler-objects slip binds on every unit. A bound
  // sampler overrides the texture's own filter and wrap.
  glGenSamplers(1, &sampler_);
  glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glGenProgramPipelines(1, &pipeline_);
  glBindProgramPipeline(pipeline_);
  glBindProgramPipeline(0);
}

// The sampler and the pipeline are plain names, so they are deleted here; this needs the same
// context current.
EntrySlipper::~EntrySlipper() {
  glDeleteProgramPipelines(1, &pipeline_);
  glDeleteSamplers(1, &sampler_);
}

// Dispatches each slip by comparing its item string against the chain below; an item that matches
// no branch does nothing. Slips are set in the order given, on top of whatever state is current.
// Front-face and cull-face both set GL_CW, so choosing both is harmless.
void EntrySlipper::Apply(const std::vector<const EntrySlip*>& slips, const HostBindings& bindings,
                         const std::vector<uint32_t>& inputs) const {
  // The input textures' own parameters, on unit 0 with nothing else bound.
  const auto eachInput = [&inputs](auto set) {
    for (uint32_t texture : inputs) {
      glBindTexture(GL_TEXTURE_2D, texture);
      set();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
  };
  for (const EntrySlip* slip : slips) {
    // Copied into std::string so that == compares the text, not the pointers.
    const std::string item = slip->item;
    if (item == "front-face") {
      glFrontFace(GL_CW);
    } else if (item == "cull-face") {
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CW);
    } else if (item == "cull-mode") {
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT_AND_BACK);
    } else if (item == "polygon-mode") {
      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    } else if (item == "polygon-smooth") {
      glEnable(GL_POLYGON_SMOOTH);
    } else if (item == "polygon-offset") {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(4.0f, 64.0f);
    } else if (item == "rasterizer-discard") {
      glEnable(GL_RASTERIZER_DISCARD);
    } else if (item == "clip-distances") {
      for (GLenum i = 0; i < 8; ++i) glEnable(kClipDistance0 + i);
    } else if (item == "depth-clamp") {
      glEnable(GL_DEPTH_CLAMP);
    } else if (item == "provoking-vertex") {
      glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    } else if (item == "scissor-test") {
      glEnable(GL_SCISSOR_TEST);
      // Integer halves from the lower-left corner: 1920x1080 gives a 960x540 box, a quarter of the
      // area; an odd width of 5 gives 2.
      glScissor(0, 0, width_ / 2, height_ / 2);
    } else if (item == "depth-test") {
      glEnable(GL_DEPTH_TEST);
      // GL_NEVER rejects every fragment. GL treats a missing depth buffer as a depth test that
      // always passes, which is why this slip needs a depth-stencil framebuffer.
      glDepthFunc(GL_NEVER);
    } else if (item == "stencil-test") {
      glEnable(GL_STENCIL_TEST);
      // Reference 0, mask 0xFF. As with depth, with no stencil buffer the stencil test always
      // passes, so this needs a framebuffer with stencil.
      glStencilFunc(GL_NEVER, 0, 0xFF);
    } else if (item == "blend") {
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
    } else if (item == "colour-mask") {
      // The order is red, green, blue, alpha, so green and alpha stop being written.
      glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    } else if (item == "logic-op") {
      glEnable(GL_COLOR_LOGIC_OP);
      glLogicOp(GL_COPY_INVERTED);
    } else if (item == "dither") {
      glDisable(GL_DITHER);
    } else if (item == "framebuffer-srgb") {
      glEnable(GL_FRAMEBUFFER_SRGB);
    } else if (item == "multisample") {
      glDisable(GL_MULTISAMPLE);
    } else if (item == "alpha-to-coverage") {
      glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    } else if (item == "alpha-to-one") {
      glEnable(GL_SAMPLE_ALPHA_TO_ONE);
    } else if (item == "sample-coverage") {
      glEnable(GL_SAMPLE_COVERAGE);
      glSampleCoverage(0.5f, GL_FALSE);
    } else if (item == "sample-mask") {
      glEnable(GL_SAMPLE_MASK);
      // Mask word 0 set to 0x1 lets only sample 0 of each pixel be written.
      glSampleMaski(0, 0x1);
    } else if (item == "sample-shading") {
      glEnable(GL_SAMPLE_SHADING);
      // A minimum of 1.0 asks for the fragment shader to run once per sample.
      glMinSampleShading(1.0f);
    } else if (item == "read-framebuffer") {
      // Only the read binding moves; the draw binding stays as the call entered with it.
      glBindFramebuffer(GL_READ_FRAMEBUFFER, bindings.otherFramebuffer);
    } else if (item == "unpack-buffer") {
      glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpackBuffer_.id());
    } else if (item == "pack-buffer") {
      glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer_.id());
    } else if (item == "unpack-store" || item == "pack-store") {
      const bool unpack = item == "unpack-store";
      glPixelStorei(unpack ? GL_UNPACK_ALIGNMENT : GL_PACK_ALIGNMENT, 1);
      glPixelStorei(unpack ? GL_UNPACK_ROW_LENGTH : GL_PACK_ROW_LENGTH, 123);
      glPixelStorei(unpack ? GL_UNPACK_SKIP_ROWS : GL_PACK_SKIP_ROWS, 3);
      glPixelStorei(unpack ? GL_UNPACK_SKIP_PIXELS : GL_PACK_SKIP_PIXELS, 2);
      glPixelStorei(unpack ? GL_UNPACK_IMAGE_HEIGHT : GL_PACK_IMAGE_HEIGHT, 7);
      glPixelStorei(unpack ? GL_UNPACK_SKIP_IMAGES : GL_PACK_SKIP_IMAGES, 1);
      glPixelStorei(unpack ? GL_UNPACK_SWAP_BYTES : GL_PACK_SWAP_BYTES, GL_TRUE);
      glPixelStorei(unpack ? GL_UNPACK_LSB_FIRST : GL_PACK_LSB_FIRST, GL_TRUE);
    } else if (item == "active-unit") {
      glActiveTexture(GL_TEXTURE2);
    } else if (item == "sampler-objects") {
      // Binds the same sampler to units 0 to 15, kSlipUnits in all.
      for (GLuint unit = 0; unit < kSlipUnits; ++unit) glBindSampler(unit, sampler_);
    } else if (item == "input-filter") {
      eachInput([] {
        // The input has no further mip levels, so this mipmap minification filter leaves it
        // incomplete for sampling.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      });
    } else if (item == "input-wrap") {
      eachInput([] {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
      });
    } else if (item == "input-swizzle") {
      eachInput([] {
        const GLint swizzle[4] = {GL_BLUE, GL_GREEN, GL_RED, GL_ONE};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
      });
    } else if (item == "input-base-level") {
      // With no level 1 the texture is incomplete from base level 1.
      eachInput([] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 1); });
    } else if (item == "program") {
      glUseProgram(program_.id());
    } else if (item == "vertex-array") {
      glBindVertexArray(vertexArray_.id());
    } else if (item == "unused-bindings") {
      // glBindBufferBase also sets the generic GL_UNIFORM_BUFFER binding, and Undo clears indexed
      // binding 0 explicitly.
      glBindBuffer(GL_ARRAY_BUFFER, otherBuffer_.id());
      glBindBufferBase(GL_UNIFORM_BUFFER, 0, otherBuffer_.id());
      glBindBuffer(GL_COPY_READ_BUFFER, otherBuffer_.id());
      glBindBuffer(GL_COPY_WRITE_BUFFER, otherBuffer_.id());
      glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_.id());
      glBindProgramPipeline(pipeline_);
    }
  }
}

// ApplyDefaultState(home) restores the host state with home's bindings. The uniform binding at
// index 0 is then cleared. Every input texture's parameters go back to the host's values whether
// or not an input slip was applied.
void EntrySlipper::Undo(const HostBindings& home, const std::vector<uint32_t>& inputs) const {
  ApplyDefaultState(home);
  glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
  for (uint32_t texture : inputs) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLint identity[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, identity);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

// The guard runs first, so guard_.Entered() already holds this call's bindings when Apply uses
// them. Slips apply only to process calls and only when some were chosen. The snapshot is taken
// after Apply, so the plug-in is held to the slipped state, not to the default state.
void SlippingGuard::BeforeCall(uint32_t code) {
  guard_.BeforeCall(code);
  slipped_ = code == ffgl::kProcessOpenGL && !slips_.empty();
  if (!slipped_) return;
  slipper_.Apply(slips_, guard_.Entered(), inputs_);
  entered_ = TakeStateSnapshot(inputs_);
}

// The after-call snapshot is compared before Undo, since Undo would erase the difference. Undo and
// the report both come before guard_.AfterCall, so the guard checks the restored state. Clearing
// slipped_ keeps a later non-process call from comparing a stale snapshot. A report reads, for
// example, "after process entered with blend, dither the GL state differs ...".
void SlippingGuard::AfterCall(const std::string& call) {
  if (slipped_) {
    const std::string difference = SnapshotDifference(entered_, TakeStateSnapshot(inputs_));
    slipper_.Undo(guard_.Entered(), inputs_);
    slipped_ = false;
    if (!difference.empty()) {
      std::string items;
      for (const EntrySlip* slip : slips_) items += std::string(items.empty() ? "" : ", ") + slip->item;
      guard_.Report("after " + call + " entered with " + items + " the GL state differs from what it entered with: " +
                    difference);
    }
  }
  guard_.AfterCall(call);
}

}  // namespace ffglhost
