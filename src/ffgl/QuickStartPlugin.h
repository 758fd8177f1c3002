// The quick-start plug-in: a parameter list, one main program compiled at GL
// initialisation from the SDK header, one uniform per parameter and the
// plug-in's fragment text, a full-screen quad, and four hooks a subclass
// overrides (Init, Update, Render, Clean, in this slot order).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/FFGLPlugin.h"
#include "ffgl/FFGLSampler.h"
#include "ffgl/FFGLScreenQuad.h"
#include "ffgl/FFGLShader.h"
#include "ffgl/HostEntryState.h"
#include "ffgl/Params.h"

namespace ffglqs {

// The locations of the uniforms the SDK sends to one linked program: the six
// default uniforms and one per parameter uniform. Resolved once per program
// (again only when the program is compiled anew), so no frame looks a name up.
struct ProgramUniforms {
  enum Default { kTime, kDeltaTime, kFrame, kResolution, kBpm, kPhase, kDefaultCount };
  struct ParamUniform {
    int kind;        // how the parameter group is sent (float, bool, vec3, vec4)
    uint32_t index;  // of the group's first parameter
    GLint location;
  };

  GLuint program = 0;
  uint64_t serial = 0;  // FFGLShader::Serial() of the program resolved; 0: none
  GLint defaults[kDefaultCount] = {-1, -1, -1, -1, -1, -1};
  std::vector<ParamUniform> params;  // only the uniforms the program has
};

class Plugin : public CFFGLPlugin {
 public:
  Plugin();
  ~Plugin() override = default;

  // InitGL: compile the main program, create the quad and the sampler,
  // Init, store the viewport; any failure runs DeInitGL and fails.
  FFResult InitGL(const FFGLViewportStruct* viewport) override;
  // Releases the main program, the quad and the sampler, then Clean.
  FFResult DeInitGL() override;
  // The host's entry state taken (ffglex::HostEntryState), clock, main
  // program bound with its default and parameter uniforms, Update, Render,
  // triggers back to 0, program unbound, the host's state given back;
  // Render's result.
  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;

  FFResult SetFloatParameter(uint32_t index, float value) override;
  FFResult SetTextParameter(uint32_t index, const char* text) override;
  float GetFloatParameter(uint32_t index) const override;
  const char* GetTextParameter(uint32_t index) const override;

  // Hooks. Init and Render answer FFGL results.
  virtual FFResult Init() { return ffgl::kSuccess; }
  virtual void Update() {}
  // Default: draws the quad with the main program.
  virtual FFResult Render(ProcessOpenGLStruct* frame);
  virtual void Clean() {}

  // The parameter with exactly this name, or null.
  std::shared_ptr<Param> GetParam(const std::string& name) const;
  const std::vector<std::shared_ptr<Param>>& GetParams() const { return params_; }

  // The fragment builder: the SDK header, one uniform per parameter, then text.
  std::string CreateFragmentShader(const std::string& text) const;
  const std::string& GetVertexShaderCode() const { return vertexShaderCode_; }
  const std::string& GetFragmentShaderCode() const { return fragmentShaderCode_; }

  // time, deltaTime, frame, resolution (the stored viewport), bpm and phase.
  void SendDefaultUniforms(ffglex::FFGLShader& program) const;
  // One uniform per parameter, as CreateFragmentShader declares them.
  void SendParams(ffglex::FFGLShader& program) const;
  // The same by locations resolved once: `uniforms` is (re)resolved for
  // `program` when it is not resolved for its current compile. Sending goes
  // to the program bound now, which must be the one resolved.
  void ResolveUniforms(const ffglex::FFGLShader& program, ProgramUniforms& uniforms) const;
  void SendDefaultUniforms(const ProgramUniforms& uniforms) const;
  void SendParams(const ProgramUniforms& uniforms) const;

 protected:
  // Appends a parameter and registers it with the host; returns its index.
  uint32_t AddParam(std::shared_ptr<Param> param);
  void SetFragmentShader(std::string text) { fragmentShaderCode_ = std::move(text); }
  void SetVertexShader(std::string text) { vertexShaderCode_ = std::move(text); }
  // Lines the SDK header ends with (an effect adds its input declarations).
  void AddFragmentHeaderLine(const std::string& line);
  // ProcessOpenGL then neither binds the main program nor sends it the
  // default and parameter uniforms: Render does, to the program that draws.
  void LeaveMainProgramToRender() { mainProgramLeftToRender_ = true; }
  // The texture units and draw buffers the hooks may use (default: units 0
  // and 1, one draw buffer), which the entry state makes ready.
  void SetEntryScope(const ffglex::EntryScope& scope) { entryScope_ = scope; }
  // The host's entry state of the process call running now (null outside one).
  const ffglex::HostEntryState* Entry() const { return entry_; }

  ffglex::FFGLShader shader;  // the main program
  ffglex::FFGLScreenQuad quad;

 private:
  // What the senders above send, through `send` (bound program or named one).
  template <class Sender>
  void SendDefaults(const ProgramUniforms& uniforms, Sender send) const;
  template <class Sender>
  void SendParamValues(const ProgramUniforms& uniforms, Sender send) const;

  std::vector<std::shared_ptr<Param>> params_;
  ffglex::FFGLSampler sampler_;
  ffglex::EntryScope entryScope_;
  const ffglex::HostEntryState* entry_ = nullptr;
  ProgramUniforms mainUniforms_;
  bool mainProgramLeftToRender_ = false;
  std::string fragmentHeader_;
  std::string vertexShaderCode_;
  std::string fragmentShaderCode_;
};

}  // namespace ffglqs
