#include "host/StateGuard.h"

#include <cstdio>

#include "system/HostError.h"

namespace ffglhost {

namespace {

// A warning's kind: its text with every number left out, so that the same
// difference with another texture name or unit is not warned about again.
std::string WarningKind(const std::string& text) {
  std::string kind;
  for (char c : text) {
    const bool digit = c >= '0' && c <= '9';
    if (digit && !kind.empty() && kind.back() == '#') continue;
    kind += digit ? '#' : c;
  }
  return kind;
}

}  // namespace

StateGuard::StateGuard(const HostBindings& bindings, bool strict, Warn warn, Warn note)
    : entry_(bindings), strict_(strict), warn_(std::move(warn)), note_(std::move(note)) {
  if (!warn_) warn_ = [](const std::string& message) { std::fprintf(stderr, "warning: %s\n", message.c_str()); };
  if (!note_) note_ = [](const std::string& message) { std::fprintf(stderr, "note: %s\n", message.c_str()); };
  ApplyDefaultState(entry_.Home());
}

void StateGuard::Rebind(const HostBindings& bindings) {
  entry_.Rebind(bindings);
  ApplyDefaultState(entry_.Home());
}

void StateGuard::AfterCall(const std::string& call) {
  const HandedBack handedBack = JudgeReadBinding(entry_.Entered());
  if (!handedBack.note.empty() && noted_.insert(WarningKind(handedBack.note)).second)
    note_("after " + call + ": " + handedBack.note);
  const std::string difference = CheckDefaultState(handedBack.expected);
  entry_.Leave();
  if (difference.empty()) return;
  // Put the host's state back first, so that whatever follows (cleanup or the
  // next frame) starts from the default state.
  ApplyDefaultState(entry_.Home());
  if (strict_)
    throw HostError("strict host: after " + call + " the GL state differs: " + difference +
                    " (a plug-in must leave the host's default state; --no-strict only warns)");
  if (warned_.insert(WarningKind(difference)).second)
    warn_("after " + call + " the GL state differs: " + difference + "; restored (shown once)");
}

void StateGuard::Report(const std::string& message) {
  if (strict_) throw HostError(message);
  if (warned_.insert(WarningKind(message)).second) warn_(message);
}

}  // namespace ffglhost
