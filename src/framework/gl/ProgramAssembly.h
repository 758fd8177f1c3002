// Turns an effect's GLSL body into complete fragment texts: the main program
// and, when enabled, the pre and state programs. Runs once per instance, at
// construction; nothing here touches GL.
#pragma once
#include <string>

namespace kivfx {

struct AssemblyFlags {
  bool genericInertia = false;  // FX_GENERIC_INERTIA
  bool make3D = false;          // FX_MAKE_3D (the effect offers Studio_3D)
  bool motionReveal = false;    // FX_MOTION_REVEAL
  bool brand = false;           // FX_BRAND
  // Lean variants of the main program keep one way of the generic inertia:
  // FX_INERTIA_FIELD 0 or FX_INERTIA_TAPS 0 (the full program has both).
  enum class InertiaWay { Both, Taps, Field } inertiaWay = InertiaWay::Both;
  // Lean variants of an effect with a volume amount parameter compile it as
  // the constant 0.0, so that its volume shading folds away; they draw only
  // while the parameter is exactly 0, where every use reads the same value.
  bool volumeOff = false;
};

// The volume amount parameter of the framework's effects (vol3D's amount in
// the IMAG library's finish).
constexpr char kVolumeParameter[] = "Volume_3D";

// The main program text handed to the plug-in layer as the effect's fragment
// code (the layer puts its header and the parameter uniforms in front).
std::string AssembleMainProgram(const std::string& body, const AssemblyFlags& flags);
// The pre-pass and state programs (same completion by the plug-in layer).
std::string AssemblePreProgram(const std::string& body);
std::string AssembleStateProgram(const std::string& body);

// True unless the body mentions "bodyVel" or "inertia" anywhere.
bool BodyWantsGenericInertia(const std::string& body);

// The individual text rules, exposed for tests.
std::string DefineBlock(const AssemblyFlags& flags);
std::string ReplaceFirst(const std::string& text, const std::string& from, const std::string& to);
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);
std::string SafeMathRewrite(const std::string& text);

// The fixed texts that assembly puts around a body, exposed for tests. Each
// assembled text starts with "#define", so whatever is put in front of it
// must end its last line with a newline.
const std::string& GlobalsBlock();  // main program: fxUV, fxUV0, revealField, inertiaField, fxInertiaPre
const std::string& WrapperMain();   // main program: inertia, body, 3D relief, motion reveal, brand
const std::string& PreHeader();
const std::string& PreMain();
const std::string& StateHeader();
const std::string& StateMain();

}  // namespace kivfx
