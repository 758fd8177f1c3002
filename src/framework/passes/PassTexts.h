// The fragment and vertex texts of the framework's pass programs, embedded at
// build time from the .vert and .frag files beside this header.
#pragma once

extern const char kQuadVS[];
