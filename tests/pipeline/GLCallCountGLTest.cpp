// What a frame asks of GL besides drawing. A state query (glGet*) stalls a
// threaded driver until its queue drains, and a program compile costs frames:
// a steady-state frame makes the entry state's queries together at its start
// (ffglex::HostEntryState: the whole list of what a host may leave, 42), the
// usable input's check and the host's viewport, draw framebuffer and read
// framebuffer (a host may keep the two bindings apart, and each goes back as
// found), and one sampler binding per unit the passes bind, asked as a unit
// is first bound; no compile, whatever the parameters do; a second instance
// compiles nothing.
//
// The counting layer: the plain glGet*, glIsEnabled and glIsTexture entry points are defined here, in
// the test program, so that the statically linked framework calls these, which
// count inside the effect's frame call and pass on to the driver's; compiles
// and the indexed queries are counted through GLEW's function pointers.
#include <dlfcn.h>

#include <utility>
#include <vector>

#include "framework/core/TextureUnits.h"

#include "EffectHost.h"
#include "effects/IMAG_Lumivane.h"

namespace {

bool gCounting = false;
bool gInFrame = false;  // inside the effect's frame call: the host's own checks do not count
int gQueries = 0;
int gSamplerQueries = 0;  // of the units, as they are first bound
int gCompiles = 0;

template <class Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {
void glGetIntegerv(GLenum name, GLint* values) {
  static const auto next = Next<void (*)(GLenum, GLint*)>("glGetIntegerv");
  (name == GL_SAMPLER_BINDING ? gSamplerQueries : gQueries) += gCounting && gInFrame;
  next(name, values);
}
void glGetTexParameteriv(GLenum target, GLenum name, GLint* values) {
  static const auto next = Next<void (*)(GLenum, GLenum, GLint*)>("glGetTexParameteriv");
  gQueries += gCounting && gInFrame;
  next(target, name, values);
}
GLboolean glIsTexture(GLuint texture) {
  static const auto next = Next<GLboolean (*)(GLuint)>("glIsTexture");
  gQueries += gCounting && gInFrame;
  return next(texture);
}
void glGetFloatv(GLenum name, GLfloat* values) {
  static const auto next = Next<void (*)(GLenum, GLfloat*)>("glGetFloatv");
  gQueries += gCounting && gInFrame;
  next(name, values);
}
void glGetBooleanv(GLenum name, GLboolean* values) {
  static const auto next = Next<void (*)(GLenum, GLboolean*)>("glGetBooleanv");
  gQueries += gCounting && gInFrame;
  next(name, values);
}
GLboolean glIsEnabled(GLenum capability) {
  static const auto next = Next<GLboolean (*)(GLenum)>("glIsEnabled");
  gQueries += gCounting && gInFrame;
  return next(capability);
}
void glGetDoublev(GLenum name, GLdouble* values) {
  static const auto next = Next<void (*)(GLenum, GLdouble*)>("glGetDoublev");
  gQueries += gCounting && gInFrame;
  next(name, values);
}
}

namespace {

using pipelinetest::EffectHost;

PFNGLCOMPILESHADERPROC gCompileShader = nullptr;
void GLAPIENTRY CountingCompileShader(GLuint shader) {
  gCompiles += gCounting;
  gCompileShader(shader);
}
PFNGLISENABLEDIPROC gIsEnabledi = nullptr;
GLboolean GLAPIENTRY CountingIsEnabledi(GLenum capability, GLuint index) {
  gQueries += gCounting && gInFrame;
  return gIsEnabledi(capability, index);
}
PFNGLGETBOOLEANI_VPROC gGetBooleani = nullptr;
void GLAPIENTRY CountingGetBooleani(GLenum name, GLuint index, GLboolean* values) {
  gQueries += gCounting && gInFrame;
  gGetBooleani(name, index, values);
}
PFNGLGETINTEGERI_VPROC gGetIntegeri = nullptr;
void GLAPIENTRY CountingGetIntegeri(GLenum name, GLuint index, GLint* values) {
  gQueries += gCounting && gInFrame;
  gGetIntegeri(name, index, values);
}

// Counts while alive; GLEW's compile entry point is routed through the count.
class Counting {
 public:
  Counting() {
    gQueries = gSamplerQueries = gCompiles = 0;
    gCompileShader = std::exchange(__glewCompileShader, CountingCompileShader);
    gIsEnabledi = std::exchange(__glewIsEnabledi, CountingIsEnabledi);
    gGetBooleani = std::exchange(__glewGetBooleani_v, CountingGetBooleani);
    gGetIntegeri = std::exchange(__glewGetIntegeri_v, CountingGetIntegeri);
    gCounting = true;
  }
  ~Counting() {
    gCounting = false;
    __glewCompileShader = gCompileShader;
    __glewIsEnabledi = gIsEnabledi;
    __glewGetBooleani_v = gGetBooleani;
    __glewGetIntegeri_v = gGetIntegeri;
  }
  Counting(const Counting&) = delete;
  Counting& operator=(const Counting&) = delete;
};

constexpr int kWidth = 64;
constexpr int kHeight = 48;

class FrameMarkingLumivane : public IMAG_Lumivane {
 public:
  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override {
    gInFrame = true;
    const FFResult result = IMAG_Lumivane::ProcessOpenGL(frame);
    gInFrame = false;
    return result;
  }
};

std::unique_ptr<EffectHost> LumivaneHost() {
  return std::make_unique<EffectHost>(std::make_unique<FrameMarkingLumivane>(), kWidth, kHeight);
}

class GLCallCountGLTest : public kivtest::GLTest {};

TEST_F(GLCallCountGLTest, SteadyStateFrameAsksOnlyForTheHostBindingsAndEntryState) {
  constexpr int kEntryQueries = 42;  // ffglex::HostEntryState with an input and the frame's units left to it
  constexpr int kFrameQueries = 4;   // the input's check, the host's viewport, draw and read framebuffer
  // Each setting takes a different way through the pipeline.
  const std::vector<std::pair<const char*, float>> cases[] = {
      {},
      {{"Render_Scale", 3.0f}},  // "50%": off-screen, then the blit
      {{"Studio_3D", 0.7f}, {"Volume_3D", 0.5f}},
      {{"Motion_Mode", 1.0f}},  // reveal in the "stab" group
      {{"Inertia", 0.0f}, {"Edge_Smooth", 0.0f}},
      {{"Debris", 1.0f}, {"Material", 1.0f}},  // "Auto": the effect target, then the debris passes
  };
  const auto input = pipelinetest::UniformInput(kWidth, kHeight, {0.5f, 0.4f, 0.3f, 1.0f});
  for (const auto& settings : cases) {
    SCOPED_TRACE(settings.empty() ? "defaults" : settings.front().first);
    auto host = LumivaneHost();
    for (const auto& [name, value] : settings) host->Set(name, value);
    for (int i = 0; i < 3; ++i) {
      host->SetTime(1.0 + i / 30.0);
      ASSERT_TRUE(host->Frame(*input));
    }
    host->SetTime(1.1);
    Counting counting;
    ASSERT_TRUE(host->Frame(*input));
    EXPECT_EQ(gQueries, kEntryQueries + kFrameQueries);
    EXPECT_GE(gSamplerQueries, 1) << "the input's unit at least";
    EXPECT_LE(gSamplerQueries, static_cast<int>(kivfx::kMaxPassInputs)) << "once per unit";
    EXPECT_EQ(gCompiles, 0);
  }
}

TEST_F(GLCallCountGLTest, NoParameterChangeCompilesAfterTheFirstFrame) {
  const auto input = pipelinetest::UniformInput(kWidth, kHeight, {0.5f, 0.4f, 0.3f, 1.0f});
  auto host = LumivaneHost();
  host->SetTime(1.0);
  ASSERT_TRUE(host->Frame(*input));
  const std::pair<const char*, float> changes[] = {
      {"Studio_3D", 0.8f}, {"Volume_3D", 0.6f},   {"Motion_Mode", 1.0f}, {"Motion", 0.5f},
      {"Inertia", 0.0f},   {"Inertia", 2.0f},     {"Render_Scale", 2.0f}, {"Render_Scale", 3.0f},
      {"Scope", 0.0f},     {"Mask_Source", 1.0f}, {"Edge_Smooth", 0.0f}, {"Studio_3D", 0.0f},
      {"Motion_Mode", 0.0f}, {"Render_Scale", 1.0f},
  };
  Counting counting;
  double t = 1.0;
  for (const auto& [name, value] : changes) {
    host->Set(name, value);
    host->SetTime(t += 1.0 / 30.0);
    ASSERT_TRUE(host->Frame(*input)) << name;
    EXPECT_EQ(gCompiles, 0) << "after " << name << " = " << value;
  }
}

TEST_F(GLCallCountGLTest, SecondInstanceCompilesNothing) {
  std::unique_ptr<EffectHost> first, second;
  {
    Counting counting;
    first = LumivaneHost();
    EXPECT_GT(gCompiles, 0) << "no program alive before: the first instance compiles";
  }
  Counting counting;
  second = LumivaneHost();
  EXPECT_EQ(gCompiles, 0);
}

}  // namespace
