/*
 * Runs rounds of random host calls against one loaded plug-in. A fixture loads and initialises the
 * library, and one measured frame sizes the number of rounds. Each round then turns a fresh seed
 * into 2048 bytes and lets a HostCallFuzzer make up to 40 calls before de-instantiating what is
 * left. After every call the target's GL bindings are compared with the default state; a
 * difference is restored and recorded as a fault. Every GL object counted before the rounds must
 * be gone after them.
 */
#include "validation/HostCallRounds.h"

#include <GL/glew.h>

#include "host/DefaultState.h"
#include "host/GLObjects.h"
#include "host/InputTexture.h"
#include "host/ObjectCensus.h"
#include "host/PluginDescription.h"
#include "host/PluginInstance.h"
#include "media/PerformerClip.h"
#include "system/HostError.h"
#include "validation/HostCheck.h"
#include "validation/StartFrameTime.h"
#include "validation/StrictHost.h"
#include "validation/ValidationTarget.h"

namespace ffglhost {

namespace {

// A round of random calls draws about this many frames (a quarter of its calls).
constexpr double kFuzzFramesPerRound = 10.0;

// The time of one frame of an instance made for it, to size the rounds; 0
// when the plug-in draws none (the calls will show why).
double MeasureFrame(CheckContext& context, PluginLibrary& library, const CheckTarget& target,
                    const InputTexture& input) {
  context.step("one frame to measure the plug-in's frame time");
  try {
    PluginInstance instance(library, target.Viewport());
    const std::vector<const InputTexture*> inputs(InputsToSend(ReadPluginDescription(library)), &input);
    StartFrameTime start;
    // ProcessFrame is called until StartFrameTime has two times, so the result is the quicker of
    // the first two frames.
    while (!start.Add(instance.ProcessFrame(inputs, target.framebuffer()).milliseconds)) {
    }
    instance.Release();
    return start.Milliseconds();
  } catch (const HostError&) {
    return 0.0;
  }
}

}  // namespace

std::string RunHostCalls(CheckContext& context, FuzzCalls kind, int rounds) {
  HostCheck fixture(context);
  PluginLibrary& library = fixture.library;
  const uint32_t inputCount = InputsToSend(ReadPluginDescription(library));
  CheckTarget target(64, 36);
  PerformerClip clip(64, 36);
  InputTexture input(64, 36);
  input.Upload(clip.Frame(5));
  GLuint stale = 0;
  {
    GLTexture deleted;
    stale = deleted.id();
  }
  const HostBindings bindings = target.Home();
  ApplyDefaultState(bindings);
  rounds = context.Sized(rounds, MeasureFrame(context, library, target, input), "rounds", kFuzzFramesPerRound);
  // The measuring frame may have left bindings changed; resetting here means only the fuzzer's
  // calls are compared, and the census starts from the default state.
  ApplyDefaultState(bindings);
  // Taken after the measuring instance was released, so anything it left is not counted against
  // the rounds.
  const ObjectCensus before = ObjectCensus::Take();
  FuzzHostObjects objects;
  objects.inputTexture = input.id();
  objects.inputWidth = 64;
  objects.inputHeight = 36;
  objects.staleTexture = stale;
  objects.hostFramebuffer = target.framebuffer();
  objects.viewport = target.Viewport();
  objects.inputCount = inputCount;
  PlugMainFunc plugMain = library.plugMain();
  int calls = 0;
  for (int round = 1; round <= rounds; ++round) {
    // Each round gets its own seed; SeededFuzzBytes turns the same seed into the same bytes.
    const uint64_t roundSeed = context.random();
    const std::vector<uint8_t> bytes = SeededFuzzBytes(roundSeed, 2048);
    FuzzBytes stream(bytes.data(), bytes.size());
    HostCallFuzzer fuzzer(
        plugMain, objects,
        [&](const std::string& call) {
          const std::string difference = CheckDefaultState(bindings);
          if (difference.empty()) return;
          // The state is restored before the fault is recorded, so one stray binding is reported
          // once, at the call that made it, and not again after each later call.
          ApplyDefaultState(bindings);
          context.fault({"round " + std::to_string(round) + ", " + call, difference});
        },
        [&](const std::string& call) { context.step("round " + std::to_string(round) + ", " + call); }, kind);
    fuzzer.Run(stream, 40);
    // De-instantiates what the round left, each call checked by the same callback, before the
    // destructor would do it without checks.
    fuzzer.Finish();
    calls += fuzzer.callsMade();
  }
  ExpectNothingLeft(context, before, "after the random calls and the de-instantiation of every instance");
  return std::to_string(calls) + " random host calls in " + std::to_string(rounds) + " rounds";
}

}  // namespace ffglhost
