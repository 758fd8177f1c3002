/*
 * Checks that a contract check names the host behaviour it protects and that no other kind names
 * one, throwing std::logic_error otherwise. Push then prefixes the group's name with a dot and
 * appends the check.
 */
#include "validation/CheckGroup.h"

#include <stdexcept>

namespace ffglhost {

CheckDefinition& GroupChecks::Add(const char* name, CheckRun run, const char* protects) {
  if (group_.kind != CheckKind::Contract || !protects || !*protects)
    throw std::logic_error(std::string(group_.name) + "." + name +
                           ": only a contract check protects a host behaviour, and it must name one");
  return Push(name, std::move(run), protects);
}

CheckDefinition& GroupChecks::Add(const char* name, CheckRun run) {
  if (group_.kind == CheckKind::Contract)
    throw std::logic_error(std::string(group_.name) + "." + name +
                           ": a contract check must say what host behaviour it protects");
  return Push(name, std::move(run), nullptr);
}

CheckDefinition& GroupChecks::Push(const char* name, CheckRun run, const char* protects) {
  CheckDefinition check{std::string(group_.name) + "." + name, group_.kind, true, std::move(run)};
  check.protects = protects;
  checks_.push_back(std::move(check));
  // The reference points into the shared vector, so a later Push that reallocates it leaves this
  // reference dangling.
  return checks_.back();
}

}  // namespace ffglhost
