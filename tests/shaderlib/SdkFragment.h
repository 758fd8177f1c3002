// Completes a fragment text the way the plug-in layer does before compiling
// an effect program: the SDK header, one float uniform per parameter, then
// the text. Lets GL tests compile assembled texts and library probes.
#pragma once
#include <string>
#include <vector>

namespace kivtest {

// The parameter uniforms the shader library and the wrapper main read.
extern const std::vector<std::string> kLibraryParameters;

std::string CompleteFragment(const std::string& text, const std::vector<std::string>& parameters);

// A probe program text: the safe-math library, then the shader library and
// `body` passed together through the safe-math rewrite, all completed with
// the library's parameters. `body` defines main().
std::string LibraryProbeFragment(const std::string& body);

}  // namespace kivtest
