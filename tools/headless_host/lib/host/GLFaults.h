// Fault injection between a plug-in and the GL driver. The host resolves the
// GL entry points a plug-in uses to wrappers of its own, with no change to
// the plug-in: the GL library's own symbols that the plug-in imports
// (glTexImage2D, glGetError) are defined by the host executable, which the
// dynamic linker searches first, and the loaders' lookups
// (glXGetProcAddressARB, glXGetProcAddress, eglGetProcAddress, through which
// GLEW and its kind fetch everything newer) hand out wrappers for the calls
// below. While no plan is armed every wrapper passes straight through.
//
// An armed plan makes the chosen calls fail as a driver does: texture and
// renderbuffer storage with GL_OUT_OF_MEMORY and no storage made, the
// framebuffer status incomplete, a shader compile and a program link failed
// with a log, query creation with no names.
#pragma once
#include <cstdint>
#include <string>

namespace ffglhost {

enum class GLFault : unsigned {
  TextureStorage,       // glTexImage2D, glTexStorage2D: GL_OUT_OF_MEMORY, no storage
  RenderbufferStorage,  // glRenderbufferStorage(Multisample): GL_OUT_OF_MEMORY, no storage
  FramebufferStatus,    // glCheckFramebufferStatus: GL_FRAMEBUFFER_UNSUPPORTED
  ShaderCompile,        // glCompileShader: fails with a log
  ProgramLink,          // glLinkProgram: fails with a log
  QueryCreation,        // glGenQueries: names 0
};
constexpr unsigned kGLFaultKinds = 6;
constexpr unsigned kAllGLFaults = (1u << kGLFaultKinds) - 1;
constexpr unsigned Bit(GLFault fault) { return 1u << static_cast<unsigned>(fault); }
// "texture storage", "shader compile", ...
const char* GLFaultName(GLFault fault);

// Which calls fail, and when: with `every` > 0 the every-th call of a chosen
// kind fails (1: each one), counted per kind from arming; otherwise each
// call fails with the probability `share`, drawn from `seed`.
struct GLFaultPlan {
  unsigned kinds = 0;  // Bit(GLFault) ...
  int every = 0;
  double share = 0.0;
  uint64_t seed = 1;
  // Only calls made inside a PluginGLCall scope of their thread can fail:
  // for a host whose own GL work runs beside the plug-in's (the soak's
  // threads). Otherwise every call fails while the plan is armed.
  bool pluginCallsOnly = false;
};
// The allocations: texture and renderbuffer storage, framebuffer status.
constexpr unsigned kGLAllocationFaults =
    Bit(GLFault::TextureStorage) | Bit(GLFault::RenderbufferStorage) | Bit(GLFault::FramebufferStatus);

// Marks the calls this thread makes into the plug-in.
class PluginGLCall {
 public:
  PluginGLCall();
  ~PluginGLCall();
  PluginGLCall(const PluginGLCall&) = delete;
  PluginGLCall& operator=(const PluginGLCall&) = delete;
};

// Whether the plug-in's calls reach the wrappers: false when the host was
// not built with its GL symbols exported (then nothing can be injected).
bool GLFaultsAvailable();
// Calls from now on follow `plan` (across threads; counts start at 0).
void ArmGLFaults(const GLFaultPlan& plan);
// Every call passes through again. Errors already raised stay pending for
// whoever asks glGetError next, as a driver's do.
void DisarmGLFaults();

// Calls made and made to fail since the last arming, by kind.
struct GLFaultTally {
  int calls[kGLFaultKinds] = {};
  int failed[kGLFaultKinds] = {};
  int Failed() const;
};
GLFaultTally CurrentGLFaultTally();
// "3 of 7 texture storage calls, 1 of 4 shader compile calls" (the kinds that failed).
std::string DescribeGLFaults(const GLFaultTally& tally);

}  // namespace ffglhost
