// Hardening: a GL driver that says no. In each round the host makes one kind
// of GL call fail inside the plug-in's calls (GLFaults.h) while it
// instantiates and draws a few frames, then lets the driver succeed again.
// Judged: no crash; after every call no GL error pending and the default
// state handed back; a failure answered with FF_FAIL or a valid picture
// drawn; nothing left after a failed instantiation or the de-instantiation;
// and once the faults stop, the same pictures as an instance that never saw
// one. A last round of seeded random faults of every kind follows.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

#include "host/DefaultState.h"
#include "host/GLFaults.h"
#include "system/HostError.h"
#include "host/InputTexture.h"
#include "host/ObjectCensus.h"
#include "media/PerformerClip.h"
#include "host/PluginDescription.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "system/Process.h"
#include "validation/CheckGroup.h"
#include "validation/HostCheck.h"
#include "validation/ValidationTarget.h"

namespace ffglhost {

namespace {

constexpr int kWidth = 48;
constexpr int kHeight = 27;
constexpr int kFaultyFrames = 2;
// Frames after the faults stop: the plug-in makes again what failed, and
// what it keeps from frame to frame (trails, echoes) settles on the still
// input after the frames it missed.
constexpr int kRecoveryFrames = 8;
constexpr float kTolerance = 2.0f / 255.0f;
constexpr float kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr double kRandomShare = 0.3;

// Marks every call into the plug-in, so that an armed plan fails calls made
// inside them alone: the host's own GL work (its inputs, a mixer's second
// input made at the first frame) never fails.
class PluginCalls : public CallObserver {
 public:
  void BeforeCall(uint32_t) override { call_.emplace(); }
  void AfterCall(const std::string&) override { call_.reset(); }

 private:
  std::optional<PluginGLCall> call_;
};

// A plan armed for the plug-in's calls for the scope; what failed is added
// to `tally` at its end.
class ArmedFaults {
 public:
  ArmedFaults(GLFaultPlan plan, GLFaultTally& tally) : tally_(tally) {
    plan.pluginCallsOnly = true;
    ArmGLFaults(plan);
  }
  ~ArmedFaults() {
    const GLFaultTally now = CurrentGLFaultTally();
    DisarmGLFaults();
    for (unsigned kind = 0; kind < kGLFaultKinds; ++kind) {
      tally_.calls[kind] += now.calls[kind];
      tally_.failed[kind] += now.failed[kind];
    }
  }
  ArmedFaults(const ArmedFaults&) = delete;
  ArmedFaults& operator=(const ArmedFaults&) = delete;

 private:
  GLFaultTally& tally_;
};

struct Round {
  std::string name;
  GLFaultPlan plan;
};

class FaultRounds {
 public:
  FaultRounds(CheckContext& context, PluginLibrary& library)
      : context_(context),
        library_(library),
        info_(ReadPluginDescription(library)),
        target_(kWidth, kHeight),
        clip_(kWidth, kHeight),
        input_(kWidth, kHeight),
        observing_(library, calls_) {
    // One still picture: whatever a plug-in keeps from frame to frame
    // settles, so a recovered instance draws what a fresh one draws.
    input_.Upload(clip_.Frame(12));
    // Sources get no input and mixers two (the same picture), as hosts drive them.
    inputs_.assign(InputsToSend(info_), &input_);
    ApplyDefaultState(target_.Home());
  }

  // The quickest frame drawn so far, in milliseconds (infinite before any).
  double FastestFrame() const { return fastestFrame_; }

  // One round; returns its outcome in a few words.
  std::string Run(const Round& round) {
    const ObjectCensus before = ObjectCensus::Take();
    const std::string in = "with " + round.name + " failing";
    context_.step("instantiate (code 18) " + in);
    GLFaultTally tally;
    std::unique_ptr<PluginInstance> instance = Instantiate(&round.plan, tally, in);
    std::string outcome;
    if (!instance) {
      outcome = "instantiation failed";
      ExpectNothingLeft(before, "after the failed instantiation " + in);
      instance = Instantiate(nullptr, tally, "after the faults stopped");
      if (!instance) {
        context_.fault({"after the faults stopped (" + round.name + ")", "instantiate (code 18) failed"});
        return outcome + ", and again after the faults stopped";
      }
    }
    // An instance that never sees a fault draws the same frames beside it
    // (made after it, so that programs shared between instances do not
    // spare the faulty one its compiles).
    std::unique_ptr<PluginInstance> fresh = Instantiate(nullptr, tally, "of an instance that sees no fault");
    if (!fresh) {
      context_.fault({"after " + round.name + " stopped failing", "instantiate (code 18) failed"});
      Release(instance, "after the faults stopped (" + round.name + ")");
      return outcome;
    }
    int failed = 0, drawn = 0;
    for (int frame = 0; frame < kFaultyFrames; ++frame) {
      const std::string when = "in frame " + std::to_string(frame + 1) + " " + in;
      context_.step("process frame (code 17) " + when);
      bool succeeded;
      {
        ArmedFaults armed(round.plan, tally);
        succeeded = Frame(*instance, frame, when);
      }
      succeeded ? ++drawn : ++failed;
      if (succeeded) Judge(when);
      if (!Frame(*fresh, frame, when + " (of the instance that sees no fault)"))
        context_.fault("process frame (code 17) of an instance that sees no fault failed " + when);
    }
    if (outcome.empty())
      outcome = std::to_string(failed) + " of " + std::to_string(kFaultyFrames) + " frames answered FF_FAIL, " +
                std::to_string(drawn) + " drawn";
    Recover(*instance, *fresh, round.name);
    Release(fresh, "of the instance that saw no fault");
    Release(instance, "after the faults stopped (" + round.name + ")");
    ExpectNothingLeft(before, "after de-instantiating (" + round.name + ")");
    return round.name + ": " + DescribeGLFaults(tally) + "; " + outcome;
  }

 private:
  // With `plan` null nothing fails.
  std::unique_ptr<PluginInstance> Instantiate(const GLFaultPlan* plan, GLFaultTally& tally, const std::string& when) {
    std::unique_ptr<PluginInstance> instance;
    {
      std::optional<ArmedFaults> armed;
      if (plan) armed.emplace(*plan, tally);
      try {
        instance = std::make_unique<PluginInstance>(library_, FFGLViewportStruct{0, 0, kWidth, kHeight});
      } catch (const HostError&) {
      }
    }
    CheckState("instantiate (code 18) " + when);
    return instance;
  }

  void Release(std::unique_ptr<PluginInstance>& instance, const std::string& when) {
    try {
      instance->Release();
    } catch (const HostError&) {
      context_.fault("de-instantiate (code 19) failed " + when);
    }
    instance.reset();
    CheckState("de-instantiate (code 19) " + when);
  }

  bool Frame(PluginInstance& instance, int index, const std::string& when) {
    ApplyDefaultState(target_.Home());
    target_.Fill(kClear);
    instance.SetTime(index / 30.0);
    instance.SetBeatInfo(120.0f, 0.0f);
    const FrameResult result = instance.ProcessFrame(inputs_, target_.framebuffer());
    if (result.succeeded) fastestFrame_ = std::min(fastestFrame_, result.milliseconds);
    CheckState("process frame (code 17) " + when);
    return result.succeeded;
  }

  // A frame the plug-in says it drew holds valid colour of the kind the host expects.
  void Judge(const std::string& when) {
    const std::string invalid = InvalidPixel(target_.Pixels(), kWidth, ExpectedOutputColour(info_));
    if (!invalid.empty()) context_.fault({when, invalid});
  }

  void CheckState(const std::string& call) {
    const std::string difference = CheckDefaultState(target_.Home());
    if (difference.empty()) return;
    ApplyDefaultState(target_.Home());
    context_.fault({"", difference, call});
  }

  // The faults have stopped: every frame succeeds again, and the last one
  // draws what the instance that never saw a fault draws.
  void Recover(PluginInstance& instance, PluginInstance& fresh, const std::string& name) {
    std::vector<float> pictures[2];
    for (int frame = kFaultyFrames; frame < kFaultyFrames + kRecoveryFrames; ++frame) {
      const std::string when = "in frame " + std::to_string(frame + 1) + ", after " + name + " failed";
      context_.step("process frame (code 17) " + when);
      for (int which = 0; which < 2; ++which) {
        if (!Frame(which == 0 ? fresh : instance, frame, when))
          context_.fault("process frame (code 17) failed " + when +
                         (which == 0 ? " (instance that saw no fault)" : ""));
        pictures[which] = target_.Pixels();
      }
    }
    const std::string difference =
        PictureDifference(pictures[0], pictures[1], kWidth, kTolerance, "where an instance that saw no fault draws");
    if (!difference.empty())
      context_.fault(std::to_string(kRecoveryFrames) + " frames after " + name + " failed, " + difference);
  }

  void ExpectNothingLeft(const ObjectCensus& before, const std::string& when) {
    const std::string left = ObjectCensus::Take().NewCountsSince(before);
    if (!left.empty()) context_.fault({when, "GL objects left: " + left});
  }

  CheckContext& context_;
  PluginLibrary& library_;
  PluginDescription info_;
  CheckTarget target_;
  PerformerClip clip_;
  InputTexture input_;
  std::vector<const InputTexture*> inputs_;
  PluginCalls calls_;
  ScopedObserver observing_;
  double fastestFrame_ = std::numeric_limits<double>::infinity();
};

std::string CheckGLFaults(CheckContext& context) {
  if (!GLFaultsAvailable())
    throw CheckFailure("this ffglhost cannot stand between a plug-in and GL: its GL entry points are not exported");
  // KivFX plug-ins follow the host time instead of the wall clock, so that
  // two instances draw the same frames (as `render` does).
  SetEnvironmentVariable("FX_DEMO_CLOCK", "1");
  HostCheck fixture(context);
  FaultRounds rounds(context, fixture.library);
  std::string note;
  int played = 0;
  const auto play = [&](const Round& round) {
    const std::string outcome = rounds.Run(round);
    if (note.size() < 600) note += (note.empty() ? "" : "; ") + outcome;
    ++played;
  };
  for (unsigned kind = 0; kind < kGLFaultKinds; ++kind)
    play({GLFaultName(static_cast<GLFault>(kind)), {Bit(static_cast<GLFault>(kind)), 1, 0.0, 1}});
  // Rounds of random faults grow slowly with the level: each costs a few
  // instantiations, whose compiles are the slow part on a software renderer;
  // a slow plug-in gets as many as its frame time allows (at least one).
  constexpr double kFramesPerRound = 2.0 * (kFaultyFrames + kRecoveryFrames);
  const double fastest = rounds.FastestFrame();
  const int randomRounds = context.Sized(1 + context.options.level / 5, std::isfinite(fastest) ? fastest : 0.0,
                                         "rounds of random faults", kFramesPerRound);
  for (int i = 0; i < randomRounds; ++i) {
    const uint64_t seed = context.random();
    play({"every kind at random (seed " + std::to_string(seed) + ")", {kAllGLFaults, 0, kRandomShare, seed}});
  }
  return std::to_string(played) + " rounds of GL faults, then the driver succeeding again: " + note;
}

}  // namespace

void AddGLFaultChecks(GroupChecks& group) { group.Add(kGLFaultsCheck, CheckGLFaults); }

}  // namespace ffglhost
