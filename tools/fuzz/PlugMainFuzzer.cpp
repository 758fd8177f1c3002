// libFuzzer target: the fuzzer's bytes become host calls into plugMain, the
// same structured calls as the hardening.host-calls check of `ffglhost validate` (hostile
// records behind well-formed pointers), in a headless GL context. A crash,
// a sanitizer report or GL state left behind after any call is a finding.
//
//   fuzz_plugmain -max_total_time=60 corpus/
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/DefaultState.h"
#include "host/FFGLABI.h"
#include "host/GLObjects.h"
#include "validation/HostCallFuzzer.h"
#include "host/HostContext.h"
#include "host/HostTarget.h"
#include "host/InputTexture.h"
#include "media/PerformerClip.h"
#include "host/PluginLibrary.h"

extern "C" FFMixed plugMain(uint32_t functionCode, FFMixed input, FFInstanceID instanceID);

namespace {

constexpr int kMaxCallsPerInput = 32;

// The host side, made once: context, framebuffer, input picture, a texture
// name that was deleted, and one resident instance that keeps the plug-in's
// program cache warm (as a host's other layers do), so that each input costs
// frames rather than shader compiles.
struct Host {
  Host() : target(64, 36), input(64, 36) {
    input.Upload(ffglhost::PerformerClip(64, 36).Frame(7));
    {
      ffglhost::GLTexture deleted;
      objects.staleTexture = deleted.id();
    }
    objects.inputTexture = input.id();
    objects.inputWidth = 64;
    objects.inputHeight = 36;
    objects.hostFramebuffer = target.framebuffer();
    objects.viewport = target.viewport();
    ffglhost::ApplyDefaultState(target.bindings());
    plugMain(ffgl::kInitialise, ffglhost::MixedValue(0), nullptr);
    const FFGLViewportStruct viewport = target.viewport();
    resident = plugMain(ffgl::kInstantiateGL, ffglhost::MixedPointer(&viewport), nullptr).PointerValue;
    ffglhost::ApplyDefaultState(target.bindings());
  }
  ffglhost::HostContext gl;
  ffglhost::HostTarget target;
  ffglhost::InputTexture input;
  ffglhost::FuzzHostObjects objects;
  FFInstanceID resident = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Host* host = new Host();  // lives until the process ends
  const ffglhost::HostBindings bindings = host->target.bindings();
  ffglhost::FuzzBytes bytes(data, size);
  ffglhost::HostCallFuzzer fuzzer(plugMain, host->objects, [&bindings](const std::string& call) {
    const std::string difference = ffglhost::CheckDefaultState(bindings);
    if (difference.empty()) return;
    std::fprintf(stderr, "after %s: the GL state differs: %s\n", call.c_str(), difference.c_str());
    std::abort();
  });
  fuzzer.Run(bytes, kMaxCallsPerInput);
  fuzzer.Finish();
  return 0;
}
