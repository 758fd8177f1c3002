// The host's default GL state: what a plug-in must leave behind after every
// call (instantiate, process, de-instantiate). A strict host checks it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

// Every value of the GL state a call must hand back as it found it, read at
// once: the default state's items, the host's framebuffer bindings, viewport
// and scissor box, the samplers and 2D textures on units 0 to 15, and the
// own parameters of the host's input textures `inputs`. Changes nothing.
struct StateSnapshot {
  struct Value {
    std::string what;
    std::vector<double> values;
    int shown;  // how a difference shows it: as a switch, GL enums or numbers
  };
  std::vector<Value> values;
};
StateSnapshot TakeStateSnapshot(const std::vector<uint32_t>& inputs);
// Empty when both are the same; otherwise the first difference, e.g.
// "GL_CULL_FACE is disabled, not enabled as the host entered with it".
std::string SnapshotDifference(const StateSnapshot& entered, const StateSnapshot& left);

}  // namespace ffglhost
