// The GLSL texts every assembled effect program contains, embedded at build
// time from the .glsl files beside this header.
#pragma once
#include <cstddef>

// Common library, volume and 3D functions, brand kit: one text.
extern const char kShaderLibrary[];
extern const std::size_t kShaderLibrarySize;
// Guarded forms of pow, sqrt, log, log2, atan, normalize and smoothstep.
extern const char kSafeMathLibrary[];
extern const std::size_t kSafeMathLibrarySize;
