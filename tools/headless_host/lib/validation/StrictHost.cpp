/*
 * Builds the strict host that checks drive instances through. It reads the plug-in's description,
 * uploads the performer clip to one or two input textures, wraps the target in the strict state
 * checks and prepares the sound of --audio. Each Frame uploads the inputs, resets the GL state,
 * sets time, beat and sound, draws, then checks the pixels and resets the state again. Free
 * helpers create and release instances, turning HostError into CheckFailure, and report GL objects
 * left since a census.
 */
#include "validation/StrictHost.h"

#include <cmath>

#include "host/DefaultState.h"
#include "system/HostError.h"

namespace ffglhost {

namespace {

// The sound of --audio, read once per check process.
std::shared_ptr<const Sound> CheckSound(const ValidateOptions& options) {
  // The static keeps the sound of the first call's options for every later call in the process,
  // whatever options those calls pass.
  static const std::shared_ptr<const Sound> sound = LoadSound(options.audio);
  return sound;
}

// The second input of a mixer: the performer clip at another moment.
constexpr int kSecondInputOffset = 37;

}  // namespace

Host::Host(CheckContext& context, PluginLibrary& library, int width, int height, int inputWidth, int inputHeight,
           int padding)
    : context(context),
      library(library),
      info(ReadPluginDescription(library)),
      inputCount(InputsToSend(info)),
      colour(ExpectedOutputColour(info)),
      target(width, height),
      clip(inputWidth, inputHeight),
      input(inputWidth, inputHeight, padding ? inputWidth + padding : 0, padding ? inputHeight + padding : 0),
      input2(inputWidth, inputHeight, padding ? inputWidth + padding : 0, padding ? inputHeight + padding : 0),
      strict(target.Home(), context.fault, context.note),
      observing(library, strict),
      audio(library, info, CheckSound(context.options)) {
  input.Upload(clip.Frame(0));
  input2.Upload(clip.Frame(kSecondInputOffset));
  // Reset after the uploads, so the first frame starts from the default bindings.
  ApplyDefaultState(target.Home());
}

std::vector<const InputTexture*> Host::Inputs() const {
  std::vector<const InputTexture*> inputs;
  // Input 0 is always `input` and any further index gets `input2`, so a mixer's two inputs are the
  // clip at two moments.
  for (uint32_t i = 0; i < inputCount; ++i) inputs.push_back(i == 0 ? &input : &input2);
  return inputs;
}

FrameResult Host::Frame(PluginInstance& instance, int index, const std::string& when, const float* fill) {
  // In top-left orientation the inputs are handed with row 0 at the top.
  const auto picture = [this](int frame) { return topLeft ? FlipRows(clip.Frame(frame)) : clip.Frame(frame); };
  input.Upload(picture(index));
  if (inputCount > 1) input2.Upload(picture(index + kSecondInputOffset));
  ApplyDefaultState(target.Home());
  target.Fill(fill);
  // Time runs at 30 frames per second: frame 45 is 1.5 s.
  instance.SetTime(index / 30.0);
  // The bar phase at 120 BPM in 4/4: seconds × 2 beats per second / 4 beats per bar, with fmod
  // keeping the fraction; frame 45 gives 1.5 × 2 / 4 = 0.75.
  instance.SetBeatInfo(120.0f, static_cast<float>(std::fmod(index / 30.0 * 2.0 / 4.0, 1.0)));
  const InSituation in(strict, when);
  audioRefusals += audio.Feed(instance, index / 30.0);
  const FrameResult result = instance.ProcessFrame(Inputs(), target.framebuffer());
  if (!result.succeeded) {
    // A failed frame is a fault, but its result is still returned to the caller, and its pixels
    // are not checked.
    context.fault({when, "process frame (code 17) with " + std::to_string(inputCount) + " input(s) failed"});
    return result;
  }
  const std::string invalid = InvalidPixel(target.Pixels(), target.width(), colour);
  // The state is reset after the pixels are read and before any fault is recorded, so the next
  // frame starts from the default bindings either way.
  ApplyDefaultState(target.Home());
  if (!invalid.empty()) context.fault({when, invalid});
  return result;
}

void Host::Release(std::unique_ptr<PluginInstance>& instance, const std::string& when) {
  const InSituation in(strict, when);
  ffglhost::Release(instance, when);
}

std::string SoundText(const Host& host) {
  if (!host.audio.active()) return "";
  return "; sound: " + host.audio.describe() +
         (host.audioRefusals ? " (" + std::to_string(host.audioRefusals) + " calls refused)" : "");
}

void ExpectNothingLeft(CheckContext& context, const ObjectCensus& before, const std::string& when) {
  const std::string left = ObjectCensus::Take().NewCountsSince(before);
  if (!left.empty()) context.fault({when, "GL objects left: " + left});
}

std::unique_ptr<PluginInstance> Instantiate(PluginLibrary& library, const FFGLViewportStruct& viewport) {
  try {
    return std::make_unique<PluginInstance>(library, viewport);
  } catch (const HostError&) {
    // The HostError's own text is replaced by the call and the viewport size.
    throw CheckFailure("instantiate (code 18) failed", "at " + SizeText(viewport.width, viewport.height));
  }
}

void Release(std::unique_ptr<PluginInstance>& instance, const std::string& when) {
  try {
    instance->Release();
  } catch (const HostError&) {
    throw CheckFailure("de-instantiate (code 19) failed " + when);
  }
  // The pointer is reset only after a successful Release; when Release throws, the pointer still
  // owns the instance.
  instance.reset();
}

std::string SizeText(uint32_t width, uint32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace ffglhost
