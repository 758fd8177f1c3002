// Hardening: a host that calls `process` with its GL state not at the
// defaults FFGL asks for. Real hosts leave their own program and vertex
// array bound, blending on, a CW front face, a pixel-unpack buffer bound,
// sampler objects on the units, their input texture filtered as they like.
// For every item of the list (host/EntrySlips.h) one round, and one with all
// of them at once: a fresh instance draws the same frames as an instance
// called from the default state, over the same kind of host framebuffer
// (multisampled, with depth and stencil, so that every item acts), and must
// draw the same picture and hand every piece of state back as it was given.
// A fault names the item, so a plug-in author sees which slip breaks it.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "host/DefaultState.h"
#include "host/EntryBindings.h"
#include "host/EntrySlips.h"
#include "host/HostTarget.h"
#include "host/InputTexture.h"
#include "host/ObjectCensus.h"
#include "host/PluginDescription.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "media/PerformerClip.h"
#include "system/HostError.h"
#include "system/Process.h"
#include "validation/CheckGroup.h"
#include "validation/HostCheck.h"
#include "validation/ParameterValues.h"
#include "validation/ValidationTarget.h"

namespace ffglhost {

namespace {

// Small: the check runs for every plug-in, under Wine and sanitizers too.
constexpr int kWidth = 32;
constexpr int kHeight = 18;
constexpr int kFrames = 1;  // the first: targets are made then, and pictures compared
// What the host's framebuffer holds before every frame: a plug-in that
// blends onto it, or draws nothing, shows it.
constexpr float kUnderneath[4] = {0.2f, 0.1f, 0.3f, 0.5f};
// Pictures of the two instances may differ this much per channel.
constexpr float kTolerance = 2.0f / 255.0f;

struct Picture {
  bool drawn = false;
  std::vector<float> pixels;
};

// The picture's difference from the default state's, in words: nothing drawn,
// black, or how many pixels differ and the first; empty when none does.
std::string PictureFault(const std::vector<float>& expected, const std::vector<float>& drawn) {
  size_t differing = 0, underneath = 0, black = 0;
  const size_t pixels = std::min(expected.size(), drawn.size()) / 4;
  for (size_t p = 0; p < pixels; ++p) {
    const float* e = &expected[4 * p];
    const float* d = &drawn[4 * p];
    bool differs = false, isUnderneath = true;
    for (int c = 0; c < 4; ++c) {
      differs = differs || !(std::fabs(e[c] - d[c]) <= kTolerance);
      isUnderneath = isUnderneath && std::fabs(kUnderneath[c] - d[c]) <= kTolerance;
    }
    differing += differs;
    underneath += isUnderneath;
    black += d[0] <= kTolerance && d[1] <= kTolerance && d[2] <= kTolerance;
  }
  if (differing == 0) return "";
  const std::string counted =
      std::to_string(differing) + " of " + std::to_string(pixels) + " pixels differ from the default state's picture";
  if (underneath == pixels) return "nothing is drawn (" + counted + ")";
  if (black == pixels) return "the picture is black (" + counted + ")";
  return counted + "; " + PictureDifference(expected, drawn, kWidth, kTolerance, "not");
}

const std::vector<double>* ValueOf(const StateSnapshot& snapshot, const char* what) {
  for (const StateSnapshot::Value& value : snapshot.values)
    if (value.what == what) return &value.values;
  return nullptr;
}

class EntryRounds {
 public:
  EntryRounds(CheckContext& context, PluginLibrary& library, const PluginDescription& info)
      : context_(context),
        library_(library),
        target_(kWidth, kHeight, FramebufferFor(SlipsNamed({"all"}))),
        slipper_(kWidth, kHeight),
        clip_(kWidth, kHeight),
        input_(kWidth, kHeight),
        inputs_(InputsToSend(info), &input_) {
    if (!inputs_.empty()) inputNames_.push_back(input_.record().Handle);
    // One parameter at a random value, the same in every round.
    std::vector<const ParameterInfo*> numeric;
    for (const ParameterInfo& parameter : info.parameters)
      if (TakesNumber(parameter)) numeric.push_back(&parameter);
    if (!numeric.empty()) {
      change_ = numeric[context.Below(static_cast<uint32_t>(numeric.size()))];
      changeValue_ = RandomValue(context, *change_);
    }
    ApplyDefaultState(target_.bindings());
  }

  std::string Changes() const {
    return change_ ? change_->name + " = " + ValueText(changeValue_) : "";
  }

  // The frames of one round, from the default state (no slips) or entered
  // with `slips`, named `name` in the faults.
  std::vector<Picture> Run(const std::vector<const EntrySlip*>& slips, const std::string& name) {
    const FFGLViewportStruct viewport = target_.viewport();
    std::unique_ptr<PluginInstance> instance;
    try {
      instance = std::make_unique<PluginInstance>(library_, viewport);
    } catch (const HostError&) {
      throw CheckFailure("instantiate (code 18) failed", "at " + std::to_string(kWidth) + "x" + std::to_string(kHeight));
    }
    const std::string round = (slips.empty() ? "from " : "entered with ") + name;
    // The round's name goes with the call: findings of one check are told
    // apart by their call, and each item's are its own.
    const std::string call = "process frame (code 17) " + round;
    std::vector<Picture> pictures;
    const HostBindings home = target_.bindings();
    if (change_) {
      SetParameterStruct record{change_->index, MixedValue(BitsFromFloat(changeValue_))};
      library_.Call(ffgl::kSetParameter, MixedPointer(&record), instance->id());
    }
    for (int frame = 0; frame < kFrames; ++frame) {
      input_.Upload(clip_.Frame(frame));
      instance->SetTime(frame / 30.0);
      instance->SetBeatInfo(120.0f, static_cast<float>(frame / 60.0));
      ApplyDefaultState(home);
      target_.Fill(kUnderneath);
      context_.step(call + " in frame " + std::to_string(frame + 1));
      slipper_.Apply(slips, home, inputNames_);
      const StateSnapshot entered = TakeStateSnapshot(inputNames_);
      Picture picture;
      picture.drawn = instance->ProcessFrame(inputs_, target_.framebuffer()).succeeded;
      if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        while (glGetError() != GL_NO_ERROR) {
        }
        context_.fault({"", "a GL error is left pending (0x" + Hex(error) + ")", call});
      }
      StateSnapshot left = TakeStateSnapshot(inputNames_);
      NoteReadBindingJoined(entered, left, home, call);
      if (const std::string difference = SnapshotDifference(entered, left); !difference.empty())
        context_.fault({"", difference, call});
      slipper_.Undo(home, inputNames_);
      picture.pixels = target_.Pixels();
      pictures.push_back(std::move(picture));
    }
    try {
      instance->Release();
    } catch (const HostError&) {
      throw CheckFailure("de-instantiate (code 19) failed", "after the frames " + round);
    }
    return pictures;
  }

  // The pictures of the round entered with `name` against the default state's.
  void Compare(const std::vector<Picture>& expected, const std::vector<Picture>& drawn, const std::string& name) {
    const std::string call = "process frame (code 17) entered with " + name;
    for (size_t frame = 0; frame < expected.size() && frame < drawn.size(); ++frame) {
      if (expected[frame].drawn != drawn[frame].drawn) {
        context_.fault({"",
                        std::string(drawn[frame].drawn ? "succeeded" : "failed") + ", but " +
                            (expected[frame].drawn ? "succeeded" : "failed") + " from the default state",
                        call});
        continue;
      }
      if (const std::string fault = PictureFault(expected[frame].pixels, drawn[frame].pixels); !fault.empty())
        context_.fault({"", fault, call});
    }
  }

 private:
  static std::string Hex(GLenum value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
  }

  // The read binding moved to the host's draw framebuffer is a note, as in
  // every check (the common SDK's glBindFramebuffer(GL_FRAMEBUFFER, HostFBO)),
  // judged by the same rule (ReadBindingMovedNote).
  void NoteReadBindingJoined(const StateSnapshot& entered, StateSnapshot& left, const HostBindings& home,
                             const std::string& call) {
    const std::vector<double>* was = ValueOf(entered, "GL_READ_FRAMEBUFFER_BINDING");
    for (StateSnapshot::Value& value : left.values) {
      if (value.what != "GL_READ_FRAMEBUFFER_BINDING" || !was || value.values == *was) continue;
      HostBindings bindings = home;
      bindings.readFramebuffer = static_cast<uint32_t>((*was)[0]);
      const std::string note = ReadBindingMovedNote(bindings, static_cast<GLint>(value.values[0]));
      if (note.empty()) continue;
      context_.note({"", note, call});
      value.values = *was;
    }
  }

  CheckContext& context_;
  PluginLibrary& library_;
  HostTarget target_;
  EntrySlipper slipper_;
  PerformerClip clip_;
  InputTexture input_;
  std::vector<const InputTexture*> inputs_;
  std::vector<uint32_t> inputNames_;
  const ParameterInfo* change_ = nullptr;
  float changeValue_ = 0.0f;
};

std::string CheckEntryState(CheckContext& context) {
  // KivFX plug-ins follow the host time instead of the wall clock, so that
  // the instances draw the same frames (as `render` does).
  SetEnvironmentVariable("FX_DEMO_CLOCK", "1");
  HostCheck fixture(context);
  const PluginDescription info = ReadPluginDescription(fixture.library);
  EntryRounds rounds(context, fixture.library, info);
  const ObjectCensus before = ObjectCensus::Take();
  const std::vector<Picture> expected = rounds.Run({}, "the default state");
  const std::vector<const EntrySlip*> all = SlipsNamed({"all"});
  for (const EntrySlip* slip : all) rounds.Compare(expected, rounds.Run({slip}, slip->description), slip->description);
  rounds.Compare(expected, rounds.Run(all, "every item at once"), "every item at once");
  const std::string left = ObjectCensus::Take().NewCountsSince(before);
  if (!left.empty()) context.fault({"after de-instantiating every instance", "GL objects left: " + left});
  const std::string changes = rounds.Changes();
  return std::to_string(all.size()) + " items of the entry state, one round each and one with all" +
         (changes.empty() ? "" : " (" + changes + ")") + ": the default state's picture, the state handed back";
}

}  // namespace

void AddEntryStateChecks(GroupChecks& group) { group.Add("entry-state", CheckEntryState); }

}  // namespace ffglhost
