/*
 * Drives one effect the way a host would, through GL setup, parameter changes, resizes, frames and
 * release, and adds helpers that build input textures and read targets back as float RGBA. The
 * host owns a probe target and a second framebuffer that shares its texture, and bindings_ records
 * the state the host expects. Each entry into the effect goes through Enter, which applies that
 * state and marks the entry. ExpectDefaultState then checks that the effect left the state
 * unchanged, leaves the entry and applies the state again. The constructor calls InitGL, and the
 * destructor calls ReleaseGL.
 */
#include "EffectHost.h"

#include <sstream>

#include "ffgl/ScopedBindings.h"

namespace pipelinetest {

TestEffect::TestEffect(const Options& options) {
  // Options are applied before SetupEffect, and the Motion_Sens parameter is added before it too.
  if (options.pre) EnablePre();
  if (options.state) EnableState();
  config_.brandEnabled = options.brand;
  if (options.ownMotionSens) AddParam(ffglqs::ParamRange::Create("Motion_Sens", 0.5f, {0.0f, 1.0f}));
  SetupEffect(options.body, /*offer3D=*/0, /*autoMaterial=*/0, options.maskPreset);
}

EffectHost::EffectHost(std::unique_ptr<FXBase> effect, int width, int height) : effect_(std::move(effect)) {
  host_ = std::make_unique<kivtest::ProbeTarget>(width, height, GL_RGBA8);
  other_ = std::make_unique<ffglhost::GLFramebuffer>();
  {
    ffglex::ScopedFBOBinding bound(other_->id());
    // Attaches the host's texture to the second framebuffer, so both host framebuffers render to
    // one texture.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, host_->texture(), 0);
  }
  bindings_.drawFramebuffer = bindings_.readFramebuffer = host_->framebuffer();
  bindings_.otherFramebuffer = other_->id();
  bindings_.viewport[2] = width;
  bindings_.viewport[3] = height;
  // entry_ is rebound before the state is applied, so both work from the same bindings.
  entry_.Rebind(bindings_);
  ffglhost::ApplyDefaultState(bindings_);
  // A failed init is recorded but construction goes on; initialised_ stays false, so the
  // destructor's release does nothing.
  EXPECT_TRUE(InitGL()) << "GL initialisation failed";
}

EffectHost::~EffectHost() {
  ReleaseGL();
  ffglhost::ApplyDefaultState({});
}

bool EffectHost::InitGL() {
  const FFGLViewportStruct viewport{0, 0, static_cast<uint32_t>(host_->width()),
                                    static_cast<uint32_t>(host_->height())};
  Enter(ffgl::kInstantiateGL);
  initialised_ = effect_->InitGL(&viewport) == ffgl::kSuccess;
  ExpectDefaultState("GL initialisation");
  return initialised_;
}

void EffectHost::ReleaseGL() {
  if (!initialised_) return;
  // The flag is cleared before the release call, so a second ReleaseGL returns early.
  initialised_ = false;
  Enter(ffgl::kDeInstantiateGL);
  effect_->DeInitGL();
  ExpectDefaultState("GL release");
}

void EffectHost::Set(const std::string& name, float value) {
  // Linear search by name; the first match wins. An unknown name, or a set that does not return
  // success, records a failure without stopping the test.
  for (uint32_t i = 0; i < effect_->GetNumParams(); ++i) {
    if (effect_->GetParamInfo(i)->name != name) continue;
    EXPECT_EQ(effect_->SetFloatParameter(i, value), ffgl::kSuccess) << name;
    return;
  }
  ADD_FAILURE() << "no parameter named " << name;
}

void EffectHost::SetHostViewport(int x, int y, int width, int height) {
  bindings_.viewport[0] = x;
  bindings_.viewport[1] = y;
  bindings_.viewport[2] = width;
  bindings_.viewport[3] = height;
  // The new viewport becomes part of the default state that later entries apply and check against.
  entry_.Rebind(bindings_);
  ffglhost::ApplyDefaultState(bindings_);
}

void EffectHost::Resize(int width, int height) {
  // Calls the effect directly, without Enter or ExpectDefaultState, so a resize is not checked for
  // state left behind.
  effect_->Resize(FFGLViewportStruct{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)});
}

bool EffectHost::Frame(const kivtest::ProbeTexture& input, int visibleWidth, int visibleHeight) {
  // A visible size of 0 or less means the whole texture: a 16×9 input with no visible size is sent
  // as 16×9 visible, and with visibleWidth 12 it is sent as 12 visible of 16.
  FFGLTextureStruct record{static_cast<uint32_t>(visibleWidth > 0 ? visibleWidth : input.width()),
                           static_cast<uint32_t>(visibleHeight > 0 ? visibleHeight : input.height()),
                           static_cast<uint32_t>(input.width()), static_cast<uint32_t>(input.height()), input.id()};
  FFGLTextureStruct* inputs[] = {&record};
  ProcessOpenGLStruct process{1, inputs, host_->framebuffer()};
  return Frame(&process);
}

bool EffectHost::Frame(ProcessOpenGLStruct* process) {
  Enter(ffgl::kProcessOpenGL);
  const bool succeeded = effect_->ProcessOpenGL(process) == ffgl::kSuccess;
  ExpectDefaultState("a frame");
  return succeeded;
}

void EffectHost::ClearHost(const RGBA& colour) {
  {
    // The scoped binding and viewport put the previous state back when the block ends, and the
    // clear colour is reset by hand; the host's default state is then applied again.
    ffglex::ScopedFBOBinding bound(host_->framebuffer());
    ffglex::ScopedViewport all(0, 0, host_->width(), host_->height());
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
  }
  ffglhost::ApplyDefaultState(bindings_);
}

std::string EffectHost::HostObjects() const {
  return "framebuffer " + std::to_string(host_->framebuffer()) + ", framebuffer " + std::to_string(other_->id()) +
         ", texture " + std::to_string(host_->texture());
}

void EffectHost::Enter(uint32_t code) {
  ffglhost::ApplyDefaultState(bindings_);
  entry_.Enter(code);
}

void EffectHost::ExpectDefaultState(const char* after) {
  // CheckDefaultState returns an empty string when nothing differs. The entry is then left and the
  // state applied again, so the next check starts from a known state.
  EXPECT_EQ(ffglhost::CheckDefaultState(entry_.Entered()), "") << "after " << after;
  entry_.Leave();
  ffglhost::ApplyDefaultState(bindings_);
}

std::unique_ptr<kivtest::ProbeTexture> MakeInput(int width, int height,
                                                 const std::function<RGBA(int x, int y)>& texel) {
  // Texels are stored row by row, starting at y = 0, with four floats each in RGBA order: a 16×9
  // input is 576 floats.
  std::vector<float> rgba;
  rgba.reserve(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (float c : texel(x, y)) rgba.push_back(c);
  return std::make_unique<kivtest::ProbeTexture>(width, height, rgba, GL_RGBA8, GL_LINEAR);
}

std::unique_ptr<kivtest::ProbeTexture> UniformInput(int width, int height, const RGBA& texel) {
  return MakeInput(width, height, [&](int, int) { return texel; });
}

std::vector<float> ReadTarget(const ffglex::FFGLFBO& target) {
  std::vector<float> texels(static_cast<size_t>(target.GetWidth()) * target.GetHeight() * 4);
  // A target that does not exist gives an empty vector.
  if (!target.Exists()) return {};
  ffglex::ScopedFBOBinding bound(target.GetGLID());
  // Reads as float RGBA, so the values are normalised, 0 to 1, for the GL_RGBA8 targets made here.
  glReadPixels(0, 0, target.GetWidth(), target.GetHeight(), GL_RGBA, GL_FLOAT, texels.data());
  return texels;
}

RGBA TexelAt(const std::vector<float>& texels, int width, int x, int y) {
  // Four floats per texel, row-major: x 3, y 2 at width 16 gives (2·16+3)·4 = 140.
  const size_t i = (static_cast<size_t>(y) * width + x) * 4;
  return {texels[i], texels[i + 1], texels[i + 2], texels[i + 3]};
}

RGBA TargetTexel(const ffglex::FFGLFBO& target, int x, int y) {
  // Reads the whole target back to get one texel.
  return TexelAt(ReadTarget(target), target.GetWidth(), x, y);
}

::testing::AssertionResult AllTexels(const ffglex::FFGLFBO& target, const std::function<bool(const RGBA&)>& test) {
  if (!target.Exists()) return ::testing::AssertionFailure() << "the target does not exist";
  const std::vector<float> texels = ReadTarget(target);
  // Rows are scanned from y = 0, the first row glReadPixels returns. The scan stops at the first
  // texel that fails and reports its coordinates and value.
  for (int y = 0; y < target.GetHeight(); ++y)
    for (int x = 0; x < target.GetWidth(); ++x) {
      const RGBA t = TexelAt(texels, target.GetWidth(), x, y);
      if (!test(t))
        return ::testing::AssertionFailure() << "texel (" << x << ", " << y << ") is (" << t[0] << ", " << t[1] << ", "
                                             << t[2] << ", " << t[3] << ")";
    }
  return ::testing::AssertionSuccess();
}

}  // namespace pipelinetest
