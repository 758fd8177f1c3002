// The GL state a host may enter `process` with, item by item, and a way a
// real host leaves each item: what `ffglhost validate` checks in
// hardening.entry-state and what `ffglhost render --slip` enters with. The
// items are those of the plug-in's own list (src/ffgl/HostEntryState.h says
// what Kiv Lumivane does with each); a test holds the two lists together.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/DefaultState.h"
#include "host/GLObjects.h"
#include "host/HostTarget.h"
#include "host/PluginLibrary.h"
#include "host/StateGuard.h"

namespace ffglhost {

struct EntrySlip {
  const char* item;         // the item's name, e.g. "cull-face"
  const char* description;  // the slip in words, e.g. "face culling with a CW front face"
  bool needsDepthStencil;   // acts only over a host framebuffer with depth and stencil
  bool needsSamples;        // acts only over a multisampled host framebuffer
};

// Every slip, one per item, in the order of the list.
const std::vector<EntrySlip>& EntrySlips();
// The slips of the items named (each name once or "all" for every one), in
// the list's order. Throws HostError naming the unknown name and the items.
std::vector<const EntrySlip*> SlipsNamed(const std::vector<std::string>& names);
// The host framebuffer that these slips act on.
HostFramebufferKind FramebufferFor(const std::vector<const EntrySlip*>& slips);
// The number of samples of a multisampled host framebuffer for the slips.
constexpr int kSlipSamples = 4;

// Puts slips in place on top of the default state and takes them away again,
// with the GL objects the slips bind (made with the context current).
class EntrySlipper {
 public:
  // `width` x `height`: the host viewport (the scissor box covers a quarter).
  EntrySlipper(int width, int height);
  ~EntrySlipper();
  EntrySlipper(const EntrySlipper&) = delete;
  EntrySlipper& operator=(const EntrySlipper&) = delete;

  // Enters the slips; `bindings` are those the call enters with (the read
  // binding may move to bindings.otherFramebuffer), `inputs` the input
  // textures whose own parameters some slips set.
  void Apply(const std::vector<const EntrySlip*>& slips, const HostBindings& bindings,
             const std::vector<uint32_t>& inputs) const;
  // The default state with `home` bound and the inputs' parameters as the
  // host makes them (linear, clamp to edge, no swizzle, base level 0).
  void Undo(const HostBindings& home, const std::vector<uint32_t>& inputs) const;

 private:
  int width_, height_;
  GLProgram program_;
  GLVertexArray vertexArray_;
  GLBuffer unpackBuffer_, packBuffer_, otherBuffer_;
  GLRenderbuffer renderbuffer_;
  GLuint sampler_ = 0;
  GLuint pipeline_ = 0;
};

// The strict host entering every process call with slips: `guard` sees
// every call as before; after a process call the state the slips set must be
// back as it was given (a difference is reported through `guard`: an error
// in strict mode), and the default state follows.
class SlippingGuard : public CallObserver {
 public:
  SlippingGuard(StateGuard& guard, const EntrySlipper& slipper, std::vector<const EntrySlip*> slips)
      : guard_(guard), slipper_(slipper), slips_(std::move(slips)) {}
  // The input textures whose own parameters the slips set.
  void SetInputs(std::vector<uint32_t> inputs) { inputs_ = std::move(inputs); }

  void BeforeCall(uint32_t code) override;
  void AfterCall(const std::string& call) override;

 private:
  StateGuard& guard_;
  const EntrySlipper& slipper_;
  std::vector<const EntrySlip*> slips_;
  std::vector<uint32_t> inputs_;
  bool slipped_ = false;
  StateSnapshot entered_;
};

}  // namespace ffglhost
