// The strict host: after every call into the plug-in, the GL context must be
// back in the host's default state with no GL error pending, with both
// framebuffer bindings as the call found them (calls enter with the read
// binding apart from the draw binding as well as joined: EntryBindings). In strict mode a
// difference is an error naming the call and the first difference; otherwise
// it is a warning (once per kind) and the host restores its state. The read
// binding moved to the draw framebuffer is a note in both modes, as the
// validator has it (JudgeReadBinding).
#pragma once
#include <functional>
#include <set>
#include <string>

#include "host/DefaultState.h"
#include "host/EntryBindings.h"
#include "host/PluginLibrary.h"

namespace ffglhost {

class StateGuard : public CallObserver {
 public:
  using Warn = std::function<void(const std::string&)>;
  // Puts the context into the default state for `bindings`. Warnings and
  // notes go to standard error unless `warn` and `note` are given.
  StateGuard(const HostBindings& bindings, bool strict, Warn warn = nullptr, Warn note = nullptr);

  void BeforeCall(uint32_t code) override { entry_.Enter(code); }
  // Throws HostError in strict mode when the state differs.
  void AfterCall(const std::string& call) override;
  // A new host framebuffer and viewport (the default state follows).
  void Rebind(const HostBindings& bindings);
  bool strict() const { return strict_; }
  // The bindings the call now running entered with.
  const HostBindings& Entered() const { return entry_.Entered(); }
  // Strict: throws HostError(message); otherwise warns.
  void Report(const std::string& message);

 private:
  EntryBindings entry_;
  bool strict_;
  Warn warn_;
  Warn note_;
  std::set<std::string> warned_;
  std::set<std::string> noted_;
};

}  // namespace ffglhost
