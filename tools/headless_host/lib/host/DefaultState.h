// The host's default GL state: what a plug-in must leave behind after every
// call (instantiate, process, de-instantiate). A strict host checks it.
#pragma once
#include <cstdint>
#include <string>

namespace ffglhost {

struct HostBindings {
  uint32_t drawFramebuffer = 0;
  uint32_t readFramebuffer = 0;
  int viewport[4] = {0, 0, 0, 0};
  // Another framebuffer of the host, which a strict host keeps bound for
  // reading in some calls while it draws into drawFramebuffer (0: none).
  uint32_t otherFramebuffer = 0;
};

// Puts the current context into the default state with the given bindings.
void ApplyDefaultState(const HostBindings& bindings);

// Returns an empty string when the current context is in the default state
// with these bindings and no GL error is pending; otherwise names the first
// difference, e.g. "GL_BLEND is enabled". Consumes a pending GL error.
std::string CheckDefaultState(const HostBindings& expected);

}  // namespace ffglhost
