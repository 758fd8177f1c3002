// The wrappers behind GLFaults.h on Linux. The host executable exports the
// symbols defined here (see the dynamic list beside the command line), so a
// plug-in's imports and its loader's lookups land here first; the real entry
// points come from the next library in the search order (or the GL libraries
// opened by name when the host itself has not loaded them).
#include "host/GLFaults.h"

#include <GL/glew.h>
#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <random>
#include <vector>

namespace ffglhost {

namespace {

using AnyFunction = void (*)();
using GlxLookup = AnyFunction (*)(const GLubyte*);
using EglLookup = AnyFunction (*)(const char*);

// RTLD_NEXT skips the host's own exported definitions and finds the next one in search order. If
// the host has not loaded that library, it is opened by name and never closed, so the pointer
// stays valid. Returns null when neither finds the symbol.
void* NextSymbol(const char* name, const char* library) {
  if (void* found = dlsym(RTLD_NEXT, name)) return found;
  void* handle = dlopen(library, RTLD_LAZY | RTLD_LOCAL);
  return handle ? dlsym(handle, name) : nullptr;
}

GlxLookup RealGlxLookup(const char* name) { return reinterpret_cast<GlxLookup>(NextSymbol(name, "libGLX.so.0")); }
// Resolved once; the static's initialisation is thread-safe.
EglLookup RealEglLookup() {
  static const auto lookup = reinterpret_cast<EglLookup>(NextSymbol("eglGetProcAddress", "libEGL.so.1"));
  return lookup;
}

// The driver's own entry point of a wrapped function.
AnyFunction Real(const char* name) {
  // Asks EGL first, then GLX. These are the real lookups, never the exported ones below, so the
  // result is the driver's entry point and not a wrapper. Null if neither knows the name.
  if (EglLookup egl = RealEglLookup())
    if (AnyFunction found = egl(name)) return found;
  static const GlxLookup glx = RealGlxLookup("glXGetProcAddressARB");
  return glx ? glx(reinterpret_cast<const GLubyte*>(name)) : nullptr;
}

template <class Function>
Function RealAs(const char* name) {
  return reinterpret_cast<Function>(Real(name));
}

// The plan and the counts, shared by every thread that draws.
struct FaultState {
  // Every field is read and written only under this mutex. counted drives the every-th mode and
  // tally drives the reports; both are zeroed when the plan is armed.
  std::mutex mutex;
  bool armed = false;
  GLFaultPlan plan;
  std::mt19937_64 random;
  int counted[kGLFaultKinds] = {};
  GLFaultTally tally;
};
FaultState& State() {
  static FaultState state;
  return state;
}

// The nesting depth of PluginGLCall scopes on this thread. Being thread-local, it leaves calls
// made by other host threads outside the plugin-only filter.
thread_local int pluginCalls = 0;

// A call is tallied as made whenever the plan is armed and the scope filter passes, even for a
// kind that is not chosen. With every = 3 the chosen kind's counts run 1, 2, 3 and the third call
// fails. Otherwise a uniform draw in [0, 1) is compared with share, so 0 never fails and 1 always
// does.
bool Fails(GLFault fault) {
  FaultState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  const unsigned kind = static_cast<unsigned>(fault);
  if (!state.armed || (state.plan.pluginCallsOnly && pluginCalls == 0)) return false;
  ++state.tally.calls[kind];
  if (!(state.plan.kinds & Bit(fault))) return false;
  const bool fails = state.plan.every > 0
                         ? ++state.counted[kind] % state.plan.every == 0
                         : std::uniform_real_distribution<double>(0.0, 1.0)(state.random) < state.plan.share;
  // Adding the bool adds 1 or 0.
  state.tally.failed[kind] += fails;
  return fails;
}

// GL errors the wrappers raised, for this thread's context, handed out by
// glGetError before the driver's own.
thread_local std::vector<GLenum> pendingErrors;

// A shader text that no compiler accepts, with the reason in its log.
const char* const kRefusedText =
    "#version 410 core\n#error ffglhost: the driver refused this shader (injected fault)\n";

// Overwrites the shader's source and really compiles it, so the failed status and the info log
// come from the driver. It calls the real entry points, so this never comes back into Fails.
void CompileRefused(GLuint shader) {
  static const auto source = RealAs<PFNGLSHADERSOURCEPROC>("glShaderSource");
  static const auto compile = RealAs<PFNGLCOMPILESHADERPROC>("glCompileShader");
  source(shader, 1, &kRefusedText, nullptr);
  compile(shader);
}

}  // namespace

namespace wrapped {

// The statics resolve the driver entry point on first use. On failure the driver is not called, so
// no storage is made, and the error waits on this thread for the next glGetError.
void GLAPIENTRY TexStorage2D(GLenum target, GLsizei levels, GLenum format, GLsizei width, GLsizei height) {
  static const auto real = RealAs<PFNGLTEXSTORAGE2DPROC>("glTexStorage2D");
  if (Fails(GLFault::TextureStorage)) return pendingErrors.push_back(GL_OUT_OF_MEMORY);
  real(target, levels, format, width, height);
}

void GLAPIENTRY RenderbufferStorage(GLenum target, GLenum format, GLsizei width, GLsizei height) {
  static const auto real = RealAs<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
  if (Fails(GLFault::RenderbufferStorage)) return pendingErrors.push_back(GL_OUT_OF_MEMORY);
  real(target, format, width, height);
}

void GLAPIENTRY RenderbufferStorageMultisample(GLenum target, GLsizei samples, GLenum format, GLsizei width,
                                               GLsizei height) {
  static const auto real = RealAs<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC>("glRenderbufferStorageMultisample");
  if (Fails(GLFault::RenderbufferStorage)) return pendingErrors.push_back(GL_OUT_OF_MEMORY);
  real(target, samples, format, width, height);
}

// The driver is not asked at all when the fault is chosen.
GLenum GLAPIENTRY CheckFramebufferStatus(GLenum target) {
  static const auto real = RealAs<PFNGLCHECKFRAMEBUFFERSTATUSPROC>("glCheckFramebufferStatus");
  if (Fails(GLFault::FramebufferStatus)) return GL_FRAMEBUFFER_UNSUPPORTED;
  return real(target);
}

void GLAPIENTRY CompileShader(GLuint shader) {
  static const auto real = RealAs<PFNGLCOMPILESHADERPROC>("glCompileShader");
  if (Fails(GLFault::ShaderCompile)) return CompileRefused(shader);
  real(shader);
}

// A link fails for real: a refused shader is attached for the link and taken
// off again, so the program holds the driver's own failed state and log.
void GLAPIENTRY LinkProgram(GLuint program) {
  static const auto real = RealAs<PFNGLLINKPROGRAMPROC>("glLinkProgram");
  if (!Fails(GLFault::ProgramLink)) return real(program);
  static const auto create = RealAs<PFNGLCREATESHADERPROC>("glCreateShader");
  static const auto attach = RealAs<PFNGLATTACHSHADERPROC>("glAttachShader");
  static const auto detach = RealAs<PFNGLDETACHSHADERPROC>("glDetachShader");
  static const auto remove = RealAs<PFNGLDELETESHADERPROC>("glDeleteShader");
  const GLuint refused = create(GL_FRAGMENT_SHADER);
  CompileRefused(refused);
  attach(program, refused);
  real(program);
  detach(program, refused);
  remove(refused);
}

// Writes name 0 into every slot, and 0 is never a valid query name. A null array or a count of
// zero or less is left untouched.
void GLAPIENTRY GenQueries(GLsizei count, GLuint* names) {
  static const auto real = RealAs<PFNGLGENQUERIESPROC>("glGenQueries");
  if (Fails(GLFault::QueryCreation)) {
    if (names && count > 0) std::memset(names, 0, sizeof(GLuint) * static_cast<size_t>(count));
    return;
  }
  real(count, names);
}

struct Wrapper {
  const char* name;
  AnyFunction function;
};
// These are the names the loader lookups hand wrappers for. glTexImage2D and glGetError are
// missing because the host exports them directly.
const Wrapper kWrappers[] = {
    {"glTexStorage2D", reinterpret_cast<AnyFunction>(TexStorage2D)},
    {"glRenderbufferStorage", reinterpret_cast<AnyFunction>(RenderbufferStorage)},
    {"glRenderbufferStorageMultisample", reinterpret_cast<AnyFunction>(RenderbufferStorageMultisample)},
    {"glCheckFramebufferStatus", reinterpret_cast<AnyFunction>(CheckFramebufferStatus)},
    {"glCompileShader", reinterpret_cast<AnyFunction>(CompileShader)},
    {"glLinkProgram", reinterpret_cast<AnyFunction>(LinkProgram)},
    {"glGenQueries", reinterpret_cast<AnyFunction>(GenQueries)},
};

// A linear strcmp over the table. A null name gives null, so the caller falls through to the real
// lookup.
AnyFunction Find(const char* name) {
  if (!name) return nullptr;
  for (const Wrapper& wrapper : kWrappers)
    if (std::strcmp(wrapper.name, name) == 0) return wrapper.function;
  return nullptr;
}

}  // namespace wrapped

const char* GLFaultName(GLFault fault) {
  switch (fault) {
    case GLFault::TextureStorage: return "texture storage";
    case GLFault::RenderbufferStorage: return "renderbuffer storage";
    case GLFault::FramebufferStatus: return "framebuffer status";
    case GLFault::ShaderCompile: return "shader compile";
    case GLFault::ProgramLink: return "program link";
    // Also covers any value outside the enum.
    default: return "query creation";
  }
}

// Counts rather than flags, so nested scopes on one thread work.
PluginGLCall::PluginGLCall() { ++pluginCalls; }
PluginGLCall::~PluginGLCall() { --pluginCalls; }

// Re-arming restarts everything: reseeding means the same seed gives the same sequence of
// failures, and the counts and tally start again from zero.
void ArmGLFaults(const GLFaultPlan& plan) {
  FaultState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.armed = true;
  state.plan = plan;
  state.random.seed(plan.seed);
  for (int& counted : state.counted) counted = 0;
  state.tally = {};
}

// The tally and counts are kept, so CurrentGLFaultTally still reports the finished run.
void DisarmGLFaults() {
  FaultState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.armed = false;
}

GLFaultTally CurrentGLFaultTally() {
  FaultState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.tally;
}

int GLFaultTally::Failed() const {
  int total = 0;
  for (int count : failed) total += count;
  return total;
}

// Kinds with no failures are left out. One failed kind gives "2 of 5 texture storage calls"; no
// failed kind gives "no call failed".
std::string DescribeGLFaults(const GLFaultTally& tally) {
  std::string text;
  for (unsigned kind = 0; kind < kGLFaultKinds; ++kind) {
    if (tally.failed[kind] == 0) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(tally.failed[kind]) + " of " + std::to_string(tally.calls[kind]) + " " +
            GLFaultName(static_cast<GLFault>(kind)) + " calls";
  }
  return text.empty() ? "no call failed" : text;
}

}  // namespace ffglhost

// The exported entry points. Each must keep the GL library's own signature.
extern "C" {

// Falls back to libOpenGL.so.0 when no later library defines the symbol. It counts as
// TextureStorage, like glTexStorage2D.
__attribute__((visibility("default"))) void glTexImage2D(GLenum target, GLint level, GLint format, GLsizei width,
                                                         GLsizei height, GLint border, GLenum layout, GLenum type,
                                                         const void* pixels) {
  using Function = void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
  static const auto real = reinterpret_cast<Function>(ffglhost::NextSymbol("glTexImage2D", "libOpenGL.so.0"));
  if (ffglhost::Fails(ffglhost::GLFault::TextureStorage)) return ffglhost::pendingErrors.push_back(GL_OUT_OF_MEMORY);
  real(target, level, format, width, height, border, layout, type, pixels);
}

// Returns queued injected errors oldest first, one per call, and asks the driver only when the
// queue is empty.
__attribute__((visibility("default"))) GLenum glGetError() {
  using Function = GLenum (*)();
  static const auto real = reinterpret_cast<Function>(ffglhost::NextSymbol("glGetError", "libOpenGL.so.0"));
  if (!ffglhost::pendingErrors.empty()) {
    const GLenum error = ffglhost::pendingErrors.front();
    ffglhost::pendingErrors.erase(ffglhost::pendingErrors.begin());
    return error;
  }
  return real();
}

// A wrapped name always gets its wrapper, armed or not; the wrapper itself passes through while
// the plan is disarmed.
__attribute__((visibility("default"))) ffglhost::AnyFunction glXGetProcAddressARB(const GLubyte* name) {
  if (auto wrapper = ffglhost::wrapped::Find(reinterpret_cast<const char*>(name))) return wrapper;
  static const auto real = ffglhost::RealGlxLookup("glXGetProcAddressARB");
  return real ? real(name) : nullptr;
}

__attribute__((visibility("default"))) ffglhost::AnyFunction glXGetProcAddress(const GLubyte* name) {
  if (auto wrapper = ffglhost::wrapped::Find(reinterpret_cast<const char*>(name))) return wrapper;
  static const auto real = ffglhost::RealGlxLookup("glXGetProcAddress");
  return real ? real(name) : nullptr;
}

__attribute__((visibility("default"))) ffglhost::AnyFunction eglGetProcAddress(const char* name) {
  if (auto wrapper = ffglhost::wrapped::Find(name)) return wrapper;
  const auto real = ffglhost::RealEglLookup();
  return real ? real(name) : nullptr;
}

}  // extern "C"

namespace ffglhost {

// Both names must resolve to the host's own definitions: glXGetProcAddressARB for lookups through
// loaders and glTexImage2D for the plug-in's direct imports.
bool GLFaultsAvailable() {
  // The plug-in's lookups come here only when the host exports these names.
  return dlsym(RTLD_DEFAULT, "glXGetProcAddressARB") == reinterpret_cast<void*>(&glXGetProcAddressARB) &&
         dlsym(RTLD_DEFAULT, "glTexImage2D") == reinterpret_cast<void*>(&glTexImage2D);
}

}  // namespace ffglhost
