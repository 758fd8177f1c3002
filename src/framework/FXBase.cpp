/*
 * Builds an effect plug-in on the quick-start base. The constructor fixes one input, leaves
 * program binding to the pipeline, and widens the entry scope to every draw buffer. SetupEffect
 * takes the effect's fragment body, appends the framework parameters, gives each parameter a
 * display name, caches the framework parameter handles, and assembles the main program text plus
 * optional lean, pre and state sources. SetupEffect has to run before InitGL, because InitGL
 * compiles the main program and then calls Init, which wraps the stored sources with
 * CreateFragmentShader and hands them to the pipeline. Render, PlanFrame and Clean forward to the
 * pipeline.
 */
#include "framework/FXBase.h"

#include <algorithm>

#include "framework/passes/debris/DebrisMaterials.h"
#include "framework/gl/MultiTargetFramebuffer.h"
#include "framework/gl/ProgramAssembly.h"

namespace {

using ffglqs::ParamOption;
using ffglqs::ParamRange;

// EnableHistory clamps into 1..4, so EnableHistory(7) stores 4 and EnableHistory(0) stores 1.
constexpr int kMaxHistoryFrames = 4;

enum MaskPreset { kPersonFromAlpha = 0, kPersonFromLumaKey = 1, kFullFrame = 2 };

// Only the display name changes, so "Motion_Decay" is shown as "Motion Decay". GetParam and the
// framework lookups still use the underscored name.
std::string DisplayName(std::string name) {
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

}  // namespace

FXBase::FXBase() {
  SetMinInputs(1);
  SetMaxInputs(1);
  // The pipeline binds whichever main program draws a frame and sends the
  // SDK's uniforms to that one only.
  LeaveMainProgramToRender();
  // Every draw buffer a pass writes; the frame's bindings take each unit's
  // sampler as they first bind there.
  SetEntryScope({0, kivfx::MultiTargetFramebuffer::kMaxTargets});
}

FXBase::~FXBase() = default;

void FXBase::EnableHistory(int count) { config_.historyFrames = std::clamp(count, 1, kMaxHistoryFrames); }

std::optional<float> FXBase::ParamValue(const std::string& name) const {
  if (auto param = GetParam(name)) return param->GetValue();
  return std::nullopt;
}

std::optional<float> FXBase::ParamValue(kivfx::FrameworkParam param) const {
  // The entry is null before ResolveFrameworkParams has run, or when no parameter has that name;
  // either case yields nullopt.
  if (const auto& resolved = frameworkParams_[static_cast<std::size_t>(param)]) return resolved->GetValue();
  return std::nullopt;
}

// This stores GetParam results once, so it has to follow every AddParam; a parameter added later
// stays unseen.
void FXBase::ResolveFrameworkParams() {
  for (std::size_t i = 0; i < kivfx::kFrameworkParamCount; ++i)
    frameworkParams_[i] = GetParam(kivfx::kFrameworkParamNames[i]);
}

void FXBase::SetupEffect(const char* bodyText, int offer3D, int autoMaterial, int maskPreset) {
  // Out-of-range rows are clamped to the material table, so 99 becomes the last row. A null body
  // is treated as empty text.
  config_.autoMaterial = std::clamp(autoMaterial, 0, kivfx::kDebrisMaterialCount - 1);
  const std::string body = bodyText ? bodyText : "";

  // An effect with its own "Motion_Sens" handles motion itself.
  if (!GetParam("Motion_Sens")) {
    AddParam(ParamOption::Create("Motion_Mode", {"No Motion", "Motion"}, 0));
    AddParam(ParamRange::Create("Motion", 1.0f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Motion_Sens", 0.6f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Motion_Decay", 0.92f, {0.0f, 0.99f}));
    config_.motionReveal = true;
    config_.frameworkMotion = true;
  }
  config_.genericInertia = kivfx::BodyWantsGenericInertia(body);
  config_.make3D = offer3D != 0;
  if (config_.make3D) AddParam(ParamRange::Create("Studio_3D", 0.0f, {0.0f, 1.0f}));

  AddParam(ParamRange::Create("Debris", 0.35f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Collide", 1.0f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Ground", 1.0f, {0.0f, 1.0f}));
  AddParam(ParamOption::Create("Material", kivfx::DebrisMaterialOptions(), kivfx::kMaterialNone));
  AddParam(ParamRange::Create("Edge_Smooth", 0.8f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Inertia", 1.0f, {0.0f, 2.0f}));
  // "Full Frame" is the default only for kFullFrame. Mask_Source defaults to "Luma Key" only for
  // kPersonFromLumaKey.
  AddParam(ParamOption::Create("Scope", {"Full Frame", "Person"}, maskPreset == kFullFrame ? 0 : 1));
  AddParam(
      ParamOption::Create("Mask_Source", {"Alpha (KivAlpha)", "Luma Key"}, maskPreset == kPersonFromLumaKey ? 1 : 0));
  AddParam(ParamRange::Create("Luma_Key", 0.12f, {0.0f, 1.0f}));
  AddParam(ParamOption::Create("Render_Scale", {"Auto", "Full", "75%", "50%"}, 0));

  // This runs after all AddParam calls, so the effect's and the framework's parameters all get
  // display names.
  for (uint32_t index = 0; index < GetNumParams(); ++index)
    SetParamDisplayName(index, DisplayName(GetParamInfo(index)->name));
  ResolveFrameworkParams();

  kivfx::AssemblyFlags flags;
  flags.genericInertia = config_.genericInertia;
  flags.make3D = config_.make3D;
  flags.motionReveal = config_.motionReveal;
  flags.brand = config_.brandEnabled;
  SetFragmentShader(kivfx::AssembleMainProgram(body, flags));
  // Lean variants: what a frame with the relief, the reveal and the volume
  // shading off needs.
  const bool volumeParameter = ParamValue(kivfx::FrameworkParam::Volume3D).has_value();
  // Lean texts are assembled only when some feature can be switched off. Otherwise leanTapsSource_
  // stays empty and Init skips it. The field variant exists only alongside generic inertia.
  if (config_.make3D || config_.motionReveal || config_.genericInertia || volumeParameter) {
    kivfx::AssemblyFlags lean = flags;
    lean.make3D = lean.motionReveal = false;
    lean.volumeOff = volumeParameter;
    lean.inertiaWay = kivfx::AssemblyFlags::InertiaWay::Taps;
    leanTapsSource_ = kivfx::AssembleMainProgram(body, lean);
    if (config_.genericInertia) {
      lean.inertiaWay = kivfx::AssemblyFlags::InertiaWay::Field;
      leanFieldSource_ = kivfx::AssembleMainProgram(body, lean);
    }
  }
  // The flags are read here, so enabling pre or state after SetupEffect leaves these sources
  // empty.
  if (config_.preEnabled) preSource_ = kivfx::AssemblePreProgram(body);
  if (config_.stateEnabled) stateSource_ = kivfx::AssembleStateProgram(body);
}

// Each extra program goes through CreateFragmentShader, so it carries the same SDK header and
// parameter uniforms as the main program. Any pipeline failure fails Init.
FFResult FXBase::Init() {
  kivfx::EffectProgramTexts texts;
  texts.vertex = GetVertexShaderCode();
  if (config_.preEnabled) texts.pre = CreateFragmentShader(preSource_);
  if (config_.stateEnabled) texts.state = CreateFragmentShader(stateSource_);
  if (!leanTapsSource_.empty()) texts.leanTaps = CreateFragmentShader(leanTapsSource_);
  if (!leanFieldSource_.empty()) texts.leanField = CreateFragmentShader(leanFieldSource_);
  return pipeline_.Init(texts) ? ffgl::kSuccess : ffgl::kFailure;
}

FFResult FXBase::Render(ProcessOpenGLStruct* process) {
  // Without a usable input, the frame fails before the pipeline runs.
  const FFGLTextureStruct* input = ffglqs::Effect::UsableInput(process);
  if (input == nullptr) return ffgl::kFailure;
  return pipeline_.Render(*input, Sdk()) ? ffgl::kSuccess : ffgl::kFailure;
}

void FXBase::Clean() { pipeline_.Release(); }

kivfx::FrameValues FXBase::PlanFrame(const FFGLTextureStruct& input, const kivfx::Viewport& hostViewport) const {
  return pipeline_.PlanFrame(input, hostViewport, Sdk());
}

