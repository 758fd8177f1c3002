// Program assembly: the text rules that turn an effect body into the main,
// pre and state programs, and the fixed texts around the body.
#include "framework/gl/ProgramAssembly.h"

#include <utility>

#include "shaderlib/ShaderLibrary.h"

// The framework's main() around the body (wrapper_main.glsl): generic inertia
// displaces fxUV before the body runs; 3D relief, motion reveal and the screen
// logo work on its output. Studio_3D, Motion_Mode and Motion exist only when
// their switch is on, so they are read only inside the matching #if.
extern const char kWrapperMain[];
extern const std::size_t kWrapperMainSize;

namespace kivfx {

namespace {

// The body's entry point and the names it is given in each program.
const char kBodyEntryPoint[] = "void main()";
const char kMainEntryPoint[] = "void fxMainKiv()";
const char kUnusedEntryPoint[] = "void fxUnusedMainKiv()";

// Builtins whose calls go to the guarded forms, in the order they are
// rewritten. inversesqrt stands in the table so that its "sqrt" is seen and
// left alone explicitly; the boundary rule would skip it anyway.
struct SafeMathEntry {
  const char* name;
  const char* replacement;
};
const SafeMathEntry kSafeMathEntries[] = {
    {"smoothstep", "fxSmoothstep"}, {"normalize", "fxNormalize"}, {"inversesqrt", "inversesqrt"},
    {"sqrt", "fxSqrt"},             {"pow", "fxPow"},             {"atan", "fxAtan"},
    {"log2", "fxLog2"},             {"log", "fxLog"},
};

// Characters that make a found name part of a longer word or a member access.
bool ContinuesName(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
}

// Redirects the calls of one builtin: the name must start a word and be
// followed, on the same line, by an opening parenthesis.
std::string RewriteCalls(std::string text, const std::string& name, const std::string& replacement) {
  std::string::size_type at = text.find(name);
  while (at != std::string::npos) {
    bool startsWord = at == 0 || !ContinuesName(text[at - 1]);
    if (startsWord) {
      std::string::size_type next = at + name.size();
      while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
      if (next < text.size() && text[next] == '(') {
        text.replace(at, name.size(), replacement);
        at = text.find(name, at + replacement.size());
        continue;
      }
    }
    at = text.find(name, at + 1);
  }
  return text;
}

std::string ShaderLibrary() { return std::string(kShaderLibrary, kShaderLibrarySize); }
std::string SafeMathLibrary() { return std::string(kSafeMathLibrary, kSafeMathLibrarySize); }


const char kGlobalsBlock[] =
    "\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\nuniform sampler2D inertiaField;\nuniform float "
    "fxInertiaPre;";
const char kPreHeader[] = "#define FX_PRE 1\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n";
const char kStateHeader[] = "#define FX_STATE 1\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n";
const char kPreMain[] =
    "\nvoid main() { fragColor = clamp( fxPre( i_uv / maxUV ), vec4( -65000.0 ), vec4( 65000.0 ) ); }\n";
const char kStateMain[] =
    "\nvoid main() { fragColor = clamp( fxState( i_uv / maxUV ), vec4( 0.0 ), vec4( 65000.0 ) ); }\n";

// Pre and state programs: the body keeps i_uv, its own main is compiled but
// never called.
std::string AssembleMemoryProgram(const std::string& body, const std::string& header, const std::string& main) {
  std::string unusedMain = ReplaceFirst(body, kBodyEntryPoint, kUnusedEntryPoint);
  return header + SafeMathLibrary() + SafeMathRewrite(ShaderLibrary() + unusedMain + main);
}

}  // namespace

const std::string& GlobalsBlock() {
  static const std::string text = kGlobalsBlock;
  return text;
}
const std::string& WrapperMain() {
  static const std::string text(kWrapperMain, kWrapperMainSize);
  return text;
}
const std::string& PreHeader() {
  static const std::string text = kPreHeader;
  return text;
}
const std::string& PreMain() {
  static const std::string text = kPreMain;
  return text;
}
const std::string& StateHeader() {
  static const std::string text = kStateHeader;
  return text;
}
const std::string& StateMain() {
  static const std::string text = kStateMain;
  return text;
}

std::string DefineBlock(const AssemblyFlags& flags) {
  auto digit = [](bool on) { return on ? "1" : "0"; };
  return std::string("#define FX_GENERIC_INERTIA ") + digit(flags.genericInertia) + "\n#define FX_MAKE_3D " +
         digit(flags.make3D) + "\n#define FX_MOTION_REVEAL " + digit(flags.motionReveal) + "\n#define FX_BRAND " +
         digit(flags.brand) +
         (flags.inertiaWay == AssemblyFlags::InertiaWay::Taps    ? "\n#define FX_INERTIA_FIELD 0"
          : flags.inertiaWay == AssemblyFlags::InertiaWay::Field ? "\n#define FX_INERTIA_TAPS 0"
                                                                  : "") +
         (flags.volumeOff ? std::string("\n#define ") + kVolumeParameter + " 0.0" : std::string());
}

std::string ReplaceFirst(const std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  std::string result = text;
  std::string::size_type at = result.find(from);
  if (at != std::string::npos) result.replace(at, from.size(), to);
  return result;
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  std::string result = text;
  std::string::size_type at = result.find(from);
  while (at != std::string::npos) {
    result.replace(at, from.size(), to);
    at = result.find(from, at + to.size());
  }
  return result;
}

std::string SafeMathRewrite(const std::string& text) {
  std::string result = text;
  for (const SafeMathEntry& entry : kSafeMathEntries) result = RewriteCalls(std::move(result), entry.name, entry.replacement);
  return result;
}

bool BodyWantsGenericInertia(const std::string& body) {
  return body.find("bodyVel") == std::string::npos && body.find("inertia") == std::string::npos;
}

std::string AssembleMainProgram(const std::string& body, const AssemblyFlags& flags) {
  // In the main program every i_uv of the body means the displaced fxUV.
  std::string changed = ReplaceAll(ReplaceFirst(body, kBodyEntryPoint, kMainEntryPoint), "i_uv", "fxUV");
  return DefineBlock(flags) + GlobalsBlock() + SafeMathLibrary() +
         SafeMathRewrite(ShaderLibrary() + changed + WrapperMain());
}

std::string AssemblePreProgram(const std::string& body) { return AssembleMemoryProgram(body, kPreHeader, kPreMain); }

std::string AssembleStateProgram(const std::string& body) {
  return AssembleMemoryProgram(body, kStateHeader, kStateMain);
}

}  // namespace kivfx
