// Placeholder until the real assembly lands: a pass-through main program.
#include "framework/ProgramAssembly.h"

namespace kivfx {

std::string AssembleMainProgram(const std::string&, const AssemblyFlags&) {
  return "\nuniform vec2 maxUV;\nvoid main() { fragColor = texture(inputTexture, i_uv); }\n";
}
// Both return empty program text whatever the body.
std::string AssemblePreProgram(const std::string&) { return ""; }
std::string AssembleStateProgram(const std::string&) { return ""; }
// True only when the body contains neither "bodyVel" nor "inertia" as a substring; a body using
// "inertiaScale" also counts as mentioning it.
bool BodyWantsGenericInertia(const std::string& body) {
  return body.find("bodyVel") == std::string::npos && body.find("inertia") == std::string::npos;
}
std::string DefineBlock(const AssemblyFlags&) { return ""; }
// These helpers return the text unchanged, ignoring the pattern and the replacement.
std::string ReplaceFirst(const std::string& text, const std::string&, const std::string&) { return text; }
std::string ReplaceAll(const std::string& text, const std::string&, const std::string&) { return text; }
std::string SafeMathRewrite(const std::string& text) { return text; }

}  // namespace kivfx
