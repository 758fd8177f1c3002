// A group of `ffglhost validate`'s checks, as its files add them. A group is
// named and has a kind once, in the registry's table (CheckRegistry.cpp); a
// check gives its short name, and its full name ("lifecycle.viewports") and
// kind follow from the group. A contract check also says what a real host
// does that it protects; a check of another kind has nothing to protect.
#pragma once
#include <string>
#include <vector>

#include "validation/ValidationChecks.h"

namespace ffglhost {

struct CheckGroup {
  const char* name;  // the part of a check's name before the dot: "lifecycle"
  CheckKind kind;
};

// Adds checks to one group, in the order they run.
class GroupChecks {
 public:
  GroupChecks(const CheckGroup& group, std::vector<CheckDefinition>& checks) : group_(group), checks_(checks) {}

  // A contract check, with the host behaviour it protects (what makes its
  // failures faults). Throws std::logic_error in a group of another kind.
  CheckDefinition& Add(const char* name, CheckRun run, const char* protects);
  // A hardening check or a measurement. Throws std::logic_error in a
  // contract group: a contract check must say what it protects.
  CheckDefinition& Add(const char* name, CheckRun run);

  const CheckGroup& group() const { return group_; }

 private:
  CheckDefinition& Push(const char* name, CheckRun run, const char* protects);

  const CheckGroup& group_;
  std::vector<CheckDefinition>& checks_;
};

// What one function adds to its group; the registry's table names each.
using AddGroupChecks = void (*)(GroupChecks& group);

// library: loading, initialisation, info, capabilities, thumbnail.
void AddLibraryChecks(GroupChecks& group);
// parameters: the parameter table read from the library.
void AddParameterTableChecks(GroupChecks& group);
// parameters: values set, read back and shown on an instance.
void AddInstanceParameterChecks(GroupChecks& group);
// lifecycle: instances made, resized and destroyed at many sizes, side by
// side and in two contexts.
void AddLifecycleChecks(GroupChecks& group);
// frames: pictures drawn with random values and at the host's time.
void AddFrameChecks(GroupChecks& group);
// calls: host calls between frames and parameter events.
void AddCallChecks(GroupChecks& group);
// frames: top-left orientation.
void AddOrientationChecks(GroupChecks& group);
// hardening: library queries with parameter indices past the end.
void AddParameterIndexChecks(GroupChecks& group);
// hardening: instance calls past the end, odd values, hostile calls, a
// source handed no input.
void AddHostHardeningChecks(GroupChecks& group);
// hardening: `process` entered with the GL state a careless host leaves on.
void AddEntryStateChecks(GroupChecks& group);
// hardening: GL calls inside the plug-in fail as a driver's do (Linux; on
// other platforms the check is there, marked unavailable).
void AddGLFaultChecks(GroupChecks& group);
// timing: the frame time, reported.
void AddTimingChecks(GroupChecks& group);

}  // namespace ffglhost
