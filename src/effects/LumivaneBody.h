// The scan effect's GLSL body (IMAG helper library + the effect's main),
// embedded at build time from the .glsl files beside this header.
#pragma once
#include <cstddef>

extern const char kLumivaneBody[];
extern const std::size_t kLumivaneBodySize;
