// Hardening: a host that calls `process` with its GL state not at the
// defaults FFGL asks for. Two instances draw the same frames with the same
// parameter values side by side: one is called from the default state, the
// other with a texture unit other than 0 active, blending on (additive),
// scissor and depth test on (with a depth buffer that discards everything),
// the host's own program and vertex array bound and its framebuffer bound for
// drawing only. The second must draw the same picture and hand every piece
// of that state back exactly as it was given.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "host/DefaultState.h"
#include "host/EntryBindings.h"
#include "host/GLObjects.h"
#include "host/HostContext.h"
#include "system/HostError.h"
#include "host/InputTexture.h"
#include "host/ObjectCensus.h"
#include "media/PerformerClip.h"
#include "host/PluginDescription.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "system/Process.h"
#include "validation/ValidationChecks.h"
#include "validation/ValidationTarget.h"

namespace ffglhost {

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 36;
// What the host's framebuffer holds before every frame: a plug-in that
// blends onto it instead of drawing over it shows it through.
constexpr float kUnderneath[4] = {0.2f, 0.1f, 0.3f, 0.5f};
// Pictures of the two instances may differ this much per channel.
constexpr float kTolerance = 2.0f / 255.0f;
constexpr GLenum kEntryUnit = GL_TEXTURE2;

const char* const kHostVertexText = R"(#version 410 core
void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
)";
const char* const kHostFragmentText = R"(#version 410 core
out vec4 colour;
void main() { colour = vec4(1.0); }
)";

// The state a careless host enters `process` with, and the check that the
// call hands all of it back.
class CarelessEntry {
 public:
  explicit CarelessEntry(const CheckTarget& target) : target_(target), program_(kHostVertexText, kHostFragmentText) {
    glBindVertexArray(vertexArray_.id());  // a vertex array name is an object once bound
    glBindVertexArray(0);
  }
  // The host's framebuffer for drawing only (reading from its other one).
  HostBindings Bindings() const {
    HostBindings bindings = target_.Home();
    bindings.readFramebuffer = bindings.otherFramebuffer;
    return bindings;
  }
  void Enter() const {
    ApplyDefaultState(Bindings());
    glActiveTexture(kEntryUnit);
    glUseProgram(program_.id());
    glBindVertexArray(vertexArray_.id());
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, kWidth / 2, kHeight / 2);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_NEVER);
  }
  // Empty when every piece of the entry state is back as given and the rest
  // is the default state; otherwise the first difference. The host
  // framebuffer restored with GL_FRAMEBUFFER is a note, as in every check.
  // Leaves the default state with both bindings on the host's framebuffer.
  std::string Check(CheckContext& context, const std::string& call) const {
    std::string difference;
    const auto expect = [&difference](GLenum name, GLint want, const char* what) {
      GLint value = 0;
      glGetIntegerv(name, &value);
      if (difference.empty() && value != want)
        difference = std::string(what) + " is " + std::to_string(value) + ", not the " + std::to_string(want) +
                     " the host entered with";
    };
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    if (unit != static_cast<GLint>(kEntryUnit))
      difference = "active texture unit is " + std::to_string(unit - GL_TEXTURE0) + ", not the unit " +
                   std::to_string(kEntryUnit - GL_TEXTURE0) + " the host entered with";
    expect(GL_CURRENT_PROGRAM, static_cast<GLint>(program_.id()), "GL_CURRENT_PROGRAM");
    expect(GL_VERTEX_ARRAY_BINDING, static_cast<GLint>(vertexArray_.id()), "GL_VERTEX_ARRAY_BINDING");
    expect(GL_BLEND_SRC_RGB, GL_ONE, "GL_BLEND_SRC_RGB");
    expect(GL_BLEND_DST_RGB, GL_ONE, "GL_BLEND_DST_RGB");
    expect(GL_DEPTH_FUNC, GL_NEVER, "GL_DEPTH_FUNC");
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    if (difference.empty() && (box[0] != 0 || box[1] != 0 || box[2] != kWidth / 2 || box[3] != kHeight / 2))
      difference = "GL_SCISSOR_BOX is not the box the host entered with";
    for (GLenum capability : {GL_BLEND, GL_SCISSOR_TEST, GL_DEPTH_TEST})
      if (difference.empty() && !glIsEnabled(capability))
        difference = std::string(capability == GL_BLEND ? "GL_BLEND" : capability == GL_SCISSOR_TEST ? "GL_SCISSOR_TEST"
                                                                                                      : "GL_DEPTH_TEST") +
                     " is disabled, but the host entered with it enabled";
    // The rest must be the default state the host entered with.
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_SCISSOR_TEST);
    glScissor(0, 0, kWidth, kHeight);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    HostBindings entered = Bindings();
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    const std::string note = HostFramebufferRestoredNote(entered, read, call);
    if (!note.empty()) {
      context.note(note);
      entered = Arranged(entered, ReadBinding::Joined);
    }
    const std::string rest = CheckDefaultState(entered);
    ApplyDefaultState(target_.Home());
    return difference.empty() ? rest : difference;
  }

 private:
  const CheckTarget& target_;
  GLProgram program_;
  GLVertexArray vertexArray_;
};

std::string CheckEntryState(CheckContext& context) {
  // KivFX plug-ins follow the host time instead of the wall clock, so that
  // the two instances draw the same frames (as `render` does).
  SetEnvironmentVariable("FX_DEMO_CLOCK", "1");
  HostContext gl;
  PluginLibrary library(context.options.plugin);
  LibraryInitialisation initialised(library);
  const PluginDescription info = ReadPluginDescription(library);
  std::vector<const ParameterInfo*> numeric;
  for (const ParameterInfo& parameter : info.parameters)
    if (TakesNumber(parameter)) numeric.push_back(&parameter);
  CheckTarget target(kWidth, kHeight, /*depth=*/true);
  CarelessEntry careless(target);
  ApplyDefaultState(target.Home());
  PerformerClip clip(kWidth, kHeight);
  InputTexture input(kWidth, kHeight);
  // Sources get no input and mixers two (the same picture), as hosts drive them.
  const std::vector<const InputTexture*> inputs(InputsToSend(info), &input);
  const ObjectCensus before = ObjectCensus::Take();
  const FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
  std::unique_ptr<PluginInstance> tidy, slipping;
  try {
    tidy = std::make_unique<PluginInstance>(library, viewport);
    slipping = std::make_unique<PluginInstance>(library, viewport);
  } catch (const HostError&) {
    throw CheckFailure("instantiate (code 18) at 64x36 failed");
  }
  const int frames = context.Scaled(2) + 2;
  std::string changes = "the default values";
  for (int frame = 0; frame < frames; ++frame) {
    // From the second frame on, one parameter changes in both instances.
    if (frame > 0 && !numeric.empty()) {
      const ParameterInfo& parameter = *numeric[context.Below(static_cast<uint32_t>(numeric.size()))];
      const float value = RandomValue(context, parameter);
      for (PluginInstance* instance : {tidy.get(), slipping.get()}) {
        SetParameterStruct record{parameter.index, MixedValue(BitsFromFloat(value))};
        library.Call(ffgl::kSetParameter, MixedPointer(&record), instance->id());
      }
      changes = parameter.name + " = " + ValueText(value);
    }
    // The parameter set last is named in the step (shown with a crash), not
    // in the faults: the same fault in every frame is one line.
    const std::string when = "in frame " + std::to_string(frame + 1);
    input.Upload(clip.Frame(frame));
    std::vector<float> pictures[2];
    bool drawn[2] = {false, false};
    for (int which = 0; which < 2; ++which) {
      PluginInstance& instance = which == 0 ? *tidy : *slipping;
      instance.SetTime(frame / 30.0);
      instance.SetBeatInfo(120.0f, static_cast<float>(std::fmod(frame / 60.0, 1.0)));
      ApplyDefaultState(target.Home());
      target.Fill(kUnderneath);
      context.step("process frame (code 17) " + when + " after " + changes +
                   (which == 0 ? " from the default state" : " from a careless state"));
      if (which == 0) {
        drawn[0] = instance.ProcessFrame(inputs, target.framebuffer()).succeeded;
        const std::string difference = CheckDefaultState(target.Home());
        if (!difference.empty()) context.fault("after process frame (code 17) from the default state: " + difference);
      } else {
        careless.Enter();
        drawn[1] = instance.ProcessFrame(inputs, target.framebuffer()).succeeded;
        const std::string difference = careless.Check(context, "process frame (code 17) from a careless state");
        if (!difference.empty())
          context.fault("after process frame (code 17) from a careless state " + when + ": " + difference);
      }
      ApplyDefaultState(target.Home());
      pictures[which] = target.Pixels();
    }
    if (drawn[0] != drawn[1]) {
      context.fault(std::string("process frame (code 17) ") + (drawn[1] ? "succeeded" : "failed") +
                    " from a careless state but " + (drawn[0] ? "succeeded" : "failed") + " from the default state " +
                    when);
      continue;
    }
    const std::string difference =
        PictureDifference(pictures[0], pictures[1], kWidth, kTolerance, "drawn from the default state");
    if (!difference.empty()) context.fault("from a careless state " + when + ", " + difference);
  }
  for (auto* instance : {&tidy, &slipping}) {
    try {
      (*instance)->Release();
    } catch (const HostError&) {
      throw CheckFailure("de-instantiate (code 19) failed after the frames");
    }
    instance->reset();
  }
  const std::string left = ObjectCensus::Take().NewCountsSince(before);
  if (!left.empty()) context.fault("GL objects left after de-instantiating both instances: " + left);
  return std::to_string(frames) +
         " frames entered with unit 2 active, additive blending, scissor and depth test on, a program and a vertex "
         "array bound and the framebuffer bound for drawing only: the same pictures, the state handed back";
}

}  // namespace

void AddEntryStateChecks(std::vector<CheckDefinition>& checks) {
  checks.push_back({"hardening.entry-state", CheckKind::Hardening, true, CheckEntryState});
}

}  // namespace ffglhost
