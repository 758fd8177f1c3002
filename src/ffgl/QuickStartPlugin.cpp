/*
 * Plugin turns a list of parameters into GLSL and feeds it each frame. The fragment header gets
 * the default uniforms plus one declaration per parameter group, and each frame sends the clock,
 * viewport, tempo and parameter values. ForEachUniform does the grouping, and both
 * CreateFragmentShader and ResolveUniforms walk it, so declarations and cached locations stay in
 * step. ProgramUniforms caches locations per program and is rebuilt when the program's GL name or
 * serial changes. ProcessOpenGL takes the host's GL state, feeds the main program unless the
 * effect renders it itself, calls Update and Render, then clears triggers.
 */
#include "ffgl/QuickStartPlugin.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "ffgl/ScopedBindings.h"

namespace ffglqs {

namespace {

// The constructor appends each of these, so every fragment text starts with the version line and
// these uniforms; ResolveUniforms looks up six of them by name.
const char* const kHeaderLines[] = {
    "#version 410 core",        "out vec4 fragColor;", "uniform vec2 resolution;", "uniform float time;",
    "uniform float deltaTime;", "uniform int frame;",  "uniform float bpm;",       "uniform float phase;",
};

// A plug-in without an input draws with uv running 0..1 over the viewport.
const char* const kPluginVertexShader = R"(#version 410 core
layout( location = 0 ) in vec4 vPosition;
layout( location = 1 ) in vec2 vUV;
out vec2 uv;
void main()
{
	gl_Position = vPosition;
	uv = vUV;
}
)";

// How parameters become uniforms: consecutive red, green, blue parameters
// share one vec3, consecutive hue, saturation, brightness, alpha one vec4;
// booleans and events are bools; FFT buffers have none; the rest are floats.
enum class UniformKind { Float, Bool, Vec3, Vec4, None };

// True when the parameters from first on begin with exactly these types in order. If fewer
// parameters remain than types, it returns false, so a group cut off by the list's end falls back
// to single uniforms.
bool TypesFollow(const std::vector<std::shared_ptr<Param>>& params, size_t first,
                 std::initializer_list<uint32_t> types) {
  if (params.size() - first < types.size()) return false;
  size_t i = first;
  for (uint32_t type : types)
    if (params[i++]->GetType() != type) return false;
  return true;
}

// Calls visit(kind, index of the group's first parameter) once per uniform group.
template <class Visit>
void ForEachUniform(const std::vector<std::shared_ptr<Param>>& params, Visit visit) {
  // i advances by the group's size, so each parameter belongs to one group only. Example: red,
  // green, blue, boolean give a vec3 at 0 and a bool at 3, while red, green, float give three
  // floats.
  for (size_t i = 0; i < params.size();) {
    if (TypesFollow(params, i, {ffgl::kParamRed, ffgl::kParamGreen, ffgl::kParamBlue})) {
      visit(UniformKind::Vec3, i);
      i += 3;
    } else if (TypesFollow(params, i,
                           {ffgl::kParamHue, ffgl::kParamSaturation, ffgl::kParamBrightness, ffgl::kParamAlpha})) {
      visit(UniformKind::Vec4, i);
      i += 4;
    } else {
      const uint32_t type = params[i]->GetType();
      // Buffers are still visited, as None, so callers see every index; they then declare and look
      // up nothing for them.
      if (type == ffgl::kParamBuffer) {
        visit(UniformKind::None, i);
      } else if (type == ffgl::kParamBoolean || type == ffgl::kParamEvent) {
        visit(UniformKind::Bool, i);
      } else {
        visit(UniformKind::Float, i);
      }
      ++i;
    }
  }
}

// Uniform senders: to the program bound now (glUniform, no look-up of the
// program object), or to a named program whether bound or not.
struct BoundUniformSender {
  // Needs the target program to be the one bound with glUseProgram.
  void Float(GLint at, GLfloat x) const { glUniform1f(at, x); }
  void Int(GLint at, GLint x) const { glUniform1i(at, x); }
  void Vec2(GLint at, GLfloat x, GLfloat y) const { glUniform2f(at, x, y); }
  void Vec3(GLint at, GLfloat x, GLfloat y, GLfloat z) const { glUniform3f(at, x, y, z); }
  void Vec4(GLint at, GLfloat x, GLfloat y, GLfloat z, GLfloat w) const { glUniform4f(at, x, y, z, w); }
};
// Names its program, so it works even while another program is bound.
struct ProgramUniformSender {
  GLuint program;
  void Float(GLint at, GLfloat x) const { glProgramUniform1f(program, at, x); }
  void Int(GLint at, GLint x) const { glProgramUniform1i(program, at, x); }
  void Vec2(GLint at, GLfloat x, GLfloat y) const { glProgramUniform2f(program, at, x, y); }
  void Vec3(GLint at, GLfloat x, GLfloat y, GLfloat z) const { glProgramUniform3f(program, at, x, y, z); }
  void Vec4(GLint at, GLfloat x, GLfloat y, GLfloat z, GLfloat w) const {
    glProgramUniform4f(program, at, x, y, z, w);
  }
};

struct RGB {
  float r, g, b;
};

// Hexcone HSV to RGB: the hue picks one of six sectors, and f is the position inside that sector.
// Example: hue 0.5, saturation 1, brightness 1 gives h 3.0, sector 3 and f 0, so p is 0 and q is
// 1, and the result is 0, 1, 1.
RGB HueSaturationBrightnessToRGB(float hue, float saturation, float brightness) {
  float h = hue - std::floor(hue);  // a hue of exactly 1 is 0
  // A tiny negative hue such as -1e-9 gives 1 - 1e-9, which rounds to 1.0f. Without this line it
  // would fall into the default case with f 0 and give v, p, v instead of the red v, p, p.
  if (h >= 1.0f) h = 0.0f;
  h *= 6.0f;
  const int sector = static_cast<int>(h);
  const float f = h - static_cast<float>(sector);
  const float v = brightness;
  const float p = v * (1.0f - saturation);
  const float q = v * (1.0f - saturation * f);
  const float t = v * (1.0f - saturation * (1.0f - f));
  switch (sector) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    // h is below 6, so only sector 5 reaches here.
    default: return {v, p, q};
  }
}

}  // namespace

// Derived constructors may replace this vertex text and append header lines; all of it must be
// done before InitGL compiles.
Plugin::Plugin() : vertexShaderCode_(kPluginVertexShader) {
  for (const char* line : kHeaderLines) AddFragmentHeaderLine(line);
}

void Plugin::AddFragmentHeaderLine(const std::string& line) {
  // Each line gets its own line, led by a tab.
  fragmentHeader_ += "\n\t";
  fragmentHeader_ += line;
}

// params_ keeps the order of the AddParam calls, and SetFloatParameter and GetFloatParameter index
// it in that order.
uint32_t Plugin::AddParam(std::shared_ptr<Param> param) {
  FFGLParamInfo info;
  info.name = param->GetName();
  info.type = param->GetType();
  info.defaultValue = param->GetValue();
  if (auto* ranged = dynamic_cast<const ParamRange*>(param.get())) {
    info.range = {ranged->GetRange().min, ranged->GetRange().max};
  } else if (auto* option = dynamic_cast<const ParamOption*>(param.get())) {
    // Example: five options give a range of 0..4, and an empty list gives 0..0 rather than an
    // unsigned wrap.
    info.range = {0.0f, static_cast<float>(std::max<uint32_t>(option->GetOptionCount(), 1) - 1)};
    info.elementNames = option->GetOptions();
    for (uint32_t i = 0; i < option->GetOptionCount(); ++i) info.elementValues.push_back(static_cast<float>(i));
  } else if (auto* text = dynamic_cast<const ParamText*>(param.get())) {
    info.defaultText = text->GetText();
  }
  params_.push_back(std::move(param));
  return AddParamInfo(std::move(info));
}

// A linear search by name; when names repeat, the first match wins, and it returns null when
// nothing matches.
std::shared_ptr<Param> Plugin::GetParam(const std::string& name) const {
  auto found = std::find_if(params_.begin(), params_.end(), [&](const auto& p) { return p->GetName() == name; });
  return found != params_.end() ? *found : nullptr;
}

FFResult Plugin::SetFloatParameter(uint32_t index, float value) {
  if (index >= params_.size()) return ffgl::kFailure;
  Param& param = *params_[index];
  // Text and file types take no float value.
  if (param.GetType() == ffgl::kParamText || param.GetType() == ffgl::kParamFile) return ffgl::kFailure;
  // NaN or infinity would reach the shaders as it is; an option list maps it
  // to its first option by its own rule.
  if (!std::isfinite(value) && param.GetType() != ffgl::kParamOption) return ffgl::kFailure;
  // The call is virtual, so an option list applies its bounds rule here: NaN or 7.0 on a
  // three-option list stores 0.
  param.SetValue(value);
  return ffgl::kSuccess;
}

FFResult Plugin::SetTextParameter(uint32_t index, const char* text) {
  if (index >= params_.size() || text == nullptr) return ffgl::kFailure;
  // Only a ParamText holds text; a plain Param created with the text type still fails here.
  auto* textParam = dynamic_cast<ParamText*>(params_[index].get());
  if (textParam == nullptr) return ffgl::kFailure;
  textParam->SetText(text);
  return ffgl::kSuccess;
}

// An out-of-range index reads as 0.
float Plugin::GetFloatParameter(uint32_t index) const {
  return index < params_.size() ? params_[index]->GetValue() : 0.0f;
}

const char* Plugin::GetTextParameter(uint32_t index) const {
  if (index >= params_.size()) return nullptr;
  auto* textParam = dynamic_cast<const ParamText*>(params_[index].get());
  // The pointer is the stored string's buffer, valid until the text is next set or the parameter
  // is destroyed.
  return textParam ? textParam->GetText().c_str() : nullptr;
}

// Builds the header, then one declaration per uniform group named after the group's first
// parameter, then the effect's text. Example: a float named amount and red, green, blue parameters
// named tint, g, b add uniform float amount; and uniform vec3 tint;.
std::string Plugin::CreateFragmentShader(const std::string& text) const {
  std::string fragment = fragmentHeader_;
  ForEachUniform(params_, [&](UniformKind kind, size_t i) {
    static const char* const kDeclarations[] = {"float", "bool", "vec3", "vec4"};
    if (kind == UniformKind::None) return;
    fragment += "\nuniform ";
    // The enum's value indexes kDeclarations, so Float, Bool, Vec3 and Vec4 must stay first and in
    // this order.
    fragment += kDeclarations[static_cast<int>(kind)];
    fragment += ' ';
    fragment += params_[i]->GetName();
    fragment += ';';
  });
  // Ends the last declaration's line before the effect text starts.
  fragment += '\n';
  fragment += text;
  return fragment;
}

// The string senders work on any program, bound or not: they locate the
// uniforms now and send with glProgramUniform. A frame uses the resolved
// senders below.
void Plugin::SendDefaultUniforms(ffglex::FFGLShader& program) const {
  ProgramUniforms uniforms;
  ResolveUniforms(program, uniforms);
  // For an unbuilt program, uniforms.program is 0 and SendDefaults returns at once.
  SendDefaults(uniforms, ProgramUniformSender{uniforms.program});
}

void Plugin::SendParams(ffglex::FFGLShader& program) const {
  ProgramUniforms uniforms;
  ResolveUniforms(program, uniforms);
  // With program 0 the cached list stays empty, so nothing is sent.
  SendParamValues(uniforms, ProgramUniformSender{uniforms.program});
}

// Looks up locations once per program build: the cache is kept while both the serial and the GL
// name match, and otherwise rebuilt from scratch.
void Plugin::ResolveUniforms(const ffglex::FFGLShader& program, ProgramUniforms& uniforms) const {
  if (uniforms.serial == program.Serial() && uniforms.program == program.GetGLID()) return;
  // Clearing first drops the previous program's locations, which would be wrong for the new one.
  uniforms = ProgramUniforms{};
  const GLuint id = program.GetGLID();
  uniforms.program = id;
  uniforms.serial = program.Serial();
  if (id == 0) return;
  static const char* const kDefaultNames[ProgramUniforms::kDefaultCount] = {"time", "deltaTime", "frame",
                                                                           "resolution", "bpm", "phase"};
  for (int i = 0; i < ProgramUniforms::kDefaultCount; ++i)
    uniforms.defaults[i] = glGetUniformLocation(id, kDefaultNames[i]);
  // Uses the same grouping as CreateFragmentShader, so each lookup uses the name that was
  // declared.
  ForEachUniform(params_, [&](UniformKind kind, size_t i) {
    if (kind == UniformKind::None) return;
    const GLint location = glGetUniformLocation(id, params_[i]->GetName().c_str());
    // A uniform the compiler removed (location -1) is not stored, so sending skips it.
    if (location >= 0)
      uniforms.params.push_back({static_cast<int>(kind), static_cast<uint32_t>(i), location});
  });
}

// Sends with glUniform from a cache ResolveUniforms filled, so that program must be bound now, as
// ProcessOpenGL arranges.
void Plugin::SendDefaultUniforms(const ProgramUniforms& uniforms) const {
  SendDefaults(uniforms, BoundUniformSender{});
}

void Plugin::SendParams(const ProgramUniforms& uniforms) const { SendParamValues(uniforms, BoundUniformSender{}); }

template <class Sender>
void Plugin::SendDefaults(const ProgramUniforms& u, Sender send) const {
  if (u.program == 0) return;
  // Location -1 is ignored: a program without the uniform gets nothing.
  send.Float(u.defaults[ProgramUniforms::kTime], clock.time);
  send.Float(u.defaults[ProgramUniforms::kDeltaTime], clock.deltaTime);
  send.Int(u.defaults[ProgramUniforms::kFrame], static_cast<GLint>(clock.frame));
  // resolution is the stored viewport's size in pixels.
  send.Vec2(u.defaults[ProgramUniforms::kResolution], static_cast<float>(currentViewport.width),
            static_cast<float>(currentViewport.height));
  send.Float(u.defaults[ProgramUniforms::kBpm], bpm);
  send.Float(u.defaults[ProgramUniforms::kPhase], barPhase);
}

template <class Sender>
void Plugin::SendParamValues(const ProgramUniforms& u, Sender send) const {
  // A Vec3 or Vec4 entry also reads the next 2 or 3 parameters, which ForEachUniform matched by
  // type.
  for (const ProgramUniforms::ParamUniform& param : u.params) {
    const size_t i = param.index;
    const float value = params_[i]->GetValue();
    switch (static_cast<UniformKind>(param.kind)) {
      case UniformKind::Float: send.Float(param.location, value); break;
      case UniformKind::Bool: send.Int(param.location, static_cast<GLint>(value != 0.0f)); break;  // NaN counts as true
      case UniformKind::Vec3:
        send.Vec3(param.location, value, params_[i + 1]->GetValue(), params_[i + 2]->GetValue());
        break;
      case UniformKind::Vec4: {
        // The group reaches the shader as RGB with the alpha parameter as w. Example: 0, 1, 1, 0.5
        // sends 1, 0, 0, 0.5.
        const RGB rgb = HueSaturationBrightnessToRGB(value, params_[i + 1]->GetValue(), params_[i + 2]->GetValue());
        send.Vec4(param.location, rgb.r, rgb.g, rgb.b, params_[i + 3]->GetValue());
        break;
      }
      case UniformKind::None: break;
    }
  }
}

// Builds in a fixed order: the program, the quad, the sampler, then the effect's Init; && stops at
// the first failure.
FFResult Plugin::InitGL(const FFGLViewportStruct* viewport) {
  if (viewport == nullptr) return ffgl::kFailure;
  bool ready = false;
  try {
    // The fragment text is built from params_ now, so every AddParam must come before InitGL.
    ready = shader.CompileProgram(vertexShaderCode_, CreateFragmentShader(fragmentShaderCode_)) &&
            quad.Initialise() && sampler_.Create() && Init() == ffgl::kSuccess;
  } catch (...) {
    // Thrown half way (out of memory, an effect's Init): what was made so far
    // must still be released, like any other failure.
    ready = false;
  }
  if (!ready) {
    // Runs every release, and Clean, whichever step failed.
    DeInitGL();
    return ffgl::kFailure;
  }
  // The viewport is stored only on success, and resolution is sent from it.
  currentViewport = *viewport;
  return ffgl::kSuccess;
}

FFResult Plugin::DeInitGL() {
  shader.ReleaseProgram();
  quad.Release();
  sampler_.Release();
  Clean();
  return ffgl::kSuccess;
}

// Needs both the program and the quad built. The host's state comes back when entry leaves scope
// at return, after the triggers are cleared.
FFResult Plugin::ProcessOpenGL(ProcessOpenGLStruct* frame) {
  if (!shader.IsReady() || !quad.IsReady()) return ffgl::kFailure;
  // Before any GL work of this layer or the hooks: the state the passes
  // need, and the host's back when the call returns.
  const ffglex::HostEntryState entry(entryScope_, frame, sampler_.GetGLID());
  // entry_ is meant for use inside this call only and is set back to null before the return.
  entry_ = &entry;
  connected = true;
  // The clock advances once per call before any uniform is sent, so time, deltaTime and frame
  // belong to this frame.
  clock.Update(hostTime);
  FFResult result;
  // An effect that renders its main program itself gets no binding and no sends. Otherwise the
  // main program stays bound for both Update and Render until this branch ends.
  if (mainProgramLeftToRender_) {
    Update();
    result = Render(frame);
  } else {
    ffglex::ScopedShaderBinding mainProgram(shader.GetGLID());
    // Locations are cached in mainUniforms_ and looked up again only after the program is rebuilt.
    ResolveUniforms(shader, mainUniforms_);
    SendDefaultUniforms(mainUniforms_);
    SendParams(mainUniforms_);
    Update();
    result = Render(frame);
  }
  // Triggers return to 0 after Render, so a trigger the host set is seen as set by one frame only.
  for (const auto& param : params_)
    if (param->IsTrigger()) param->SetValue(0.0f);
  entry_ = nullptr;
  return result;
}

// Draws the quad with whichever program is bound, which is the main program unless
// mainProgramLeftToRender_ is set.
FFResult Plugin::Render(ProcessOpenGLStruct*) {
  quad.Draw();
  return ffgl::kSuccess;
}

}  // namespace ffglqs
