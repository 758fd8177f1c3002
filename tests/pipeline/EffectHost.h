// FXBase effects driven directly, the way the SDK side of a host drives them:
// GL initialisation at a viewport, parameters by name, time and beat, frames
// with an input texture into the host's own framebuffer, GL release. After
// every call the context must be in the host's default state, with each
// framebuffer binding as the call found it (calls enter with the read binding
// apart from the draw binding, and joined, in turn). Tests read the
// instance's targets through FXBase::Pipeline().
#pragma once
#include <GL/glew.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/DefaultState.h"
#include "host/EntryBindings.h"
#include "host/GLObjects.h"
#include "GLProbe.h"
#include "GLTest.h"
#include "ffgl/FFGLFBO.h"
#include "framework/FXBase.h"

namespace pipelinetest {

using kivtest::RGBA;
using kivtest::kOneStep8Bit;

// Option values of the Render_Scale parameter.
inline constexpr float kRenderScaleAuto = 0.0f;
inline constexpr float kRenderScaleFull = 1.0f;
inline constexpr float kRenderScaleThreeQuarters = 2.0f;
inline constexpr float kRenderScaleHalf = 3.0f;

// Draws the input unchanged.
const char* const kPassThroughBody = "void main() { fragColor = texture( inputTexture, i_uv ); }\n";

// An effect written the way real effects are: configuration in the
// constructor, a body given by the test.
class TestEffect : public FXBase {
 public:
  struct Options {
    const char* body = kPassThroughBody;
    int maskPreset = 0;
    bool pre = false;
    bool state = false;
    bool brand = false;
    bool ownMotionSens = false;  // the effect handles motion itself
  };
  TestEffect() : TestEffect(Options()) {}
  explicit TestEffect(const Options& options);

  float FrameStepSeconds() const { return Pipeline().frameStep.step; }
  double FrameStepTime() const { return Pipeline().frameStep.stepTime; }
};

class EffectHost {
 public:
  // Instantiates GL at a viewport of width x height (the host framebuffer's
  // size) and expects success.
  EffectHost(std::unique_ptr<FXBase> effect, int width, int height);
  explicit EffectHost(int width, int height) : EffectHost(std::make_unique<TestEffect>(), width, height) {}
  // Releases GL (if not done) and checks the state.
  ~EffectHost();
  EffectHost(const EffectHost&) = delete;
  EffectHost& operator=(const EffectHost&) = delete;

  FXBase& effect() { return *effect_; }
  template <class Effect>
  Effect& as() {
    return static_cast<Effect&>(*effect_);
  }
  const kivfx::PipelineState& pipeline() const { return effect_->Pipeline(); }

  // By exact name; fails the test for an unknown name.
  void Set(const std::string& name, float value);
  void SetTime(double seconds) { effect_->SetTime(seconds); }
  void SetBarPhase(float phase) { effect_->SetBeatInfo(120.0f, phase); }
  // The viewport the host has current when it asks for a frame.
  void SetHostViewport(int x, int y, int width, int height);
  // The host tells a new size (the SDK stores it; nothing else happens).
  void Resize(int width, int height);

  // One frame of `input` (record made from the texture: hardware size = its
  // size, visible size as given, 0 = all of it). Returns the answer.
  bool Frame(const kivtest::ProbeTexture& input, int visibleWidth = 0, int visibleHeight = 0);
  bool Frame(ProcessOpenGLStruct* process);

  // GL initialisation again at the host size (after ReleaseGL).
  bool InitGL();
  void ReleaseGL();

  void ClearHost(const RGBA& colour);
  const kivtest::ProbeTarget& host() const { return *host_; }
  // The host's own GL objects, as a census names them ("framebuffer 3, ...").
  std::string HostObjects() const;

 private:
  // The default state, then the framebuffer bindings for a call of `code`.
  void Enter(uint32_t code);
  void ExpectDefaultState(const char* after);

  std::unique_ptr<FXBase> effect_;
  std::unique_ptr<kivtest::ProbeTarget> host_;
  std::unique_ptr<ffglhost::GLFramebuffer> other_;  // onto the host's picture, bound for reading in some calls
  ffglhost::HostBindings bindings_;
  ffglhost::EntryBindings entry_{bindings_};
  bool initialised_ = false;
};

// An RGBA8 input texture, linear filtering (as hosts hand them over),
// premultiplied texels from `texel(x, y)`, row 0 at the bottom.
std::unique_ptr<kivtest::ProbeTexture> MakeInput(int width, int height, const std::function<RGBA(int x, int y)>& texel);
std::unique_ptr<kivtest::ProbeTexture> UniformInput(int width, int height, const RGBA& texel);

// A render target's texels, row 0 at the bottom, as floats.
std::vector<float> ReadTarget(const ffglex::FFGLFBO& target);
RGBA TexelAt(const std::vector<float>& texels, int width, int x, int y);
RGBA TargetTexel(const ffglex::FFGLFBO& target, int x, int y);

// Every texel satisfies `test` (the message names the first that does not).
::testing::AssertionResult AllTexels(const ffglex::FFGLFBO& target, const std::function<bool(const RGBA&)>& test);

}  // namespace pipelinetest
