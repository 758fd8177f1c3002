// The strict host's check after every call into the plug-in, and the
// situation its findings are named in.
#pragma once
#include <functional>
#include <string>

#include "host/DefaultState.h"
#include "host/EntryBindings.h"
#include "host/PluginLibrary.h"
#include "validation/ValidationReport.h"

namespace ffglhost {

// After every call: the host's default state, both framebuffer bindings as
// the call found them (split or joined, in turn) and no GL error. A
// difference is a fault; the state is put back and the check goes on.
// One difference is a note, not a fault (JudgeReadBinding).
class StrictObserver : public CallObserver {
 public:
  StrictObserver(const HostBindings& bindings, std::function<void(const Finding&)> fault,
                 std::function<void(const Finding&)> note)
      : entry_(bindings), fault_(std::move(fault)), note_(std::move(note)) {
    Rebind(bindings);
  }
  // Where the host is ("at 64x36", "in frame 2 of the first instance"): every
  // fault and note names it after the call. "" outside any.
  std::string situation;
  void Rebind(const HostBindings& bindings) {
    entry_.Rebind(bindings);
    ApplyDefaultState(entry_.Home());
  }
  void BeforeCall(uint32_t code) override { entry_.Enter(code); }
  void AfterCall(const std::string& call) override;

 private:
  EntryBindings entry_;
  std::function<void(const Finding&)> fault_, note_;
};

// Names the host's situation for the calls made while it lives.
class InSituation {
 public:
  InSituation(StrictObserver& strict, const std::string& situation) : strict_(strict), saved_(strict.situation) {
    strict.situation = situation;
  }
  ~InSituation() { strict_.situation = saved_; }
  InSituation(const InSituation&) = delete;
  InSituation& operator=(const InSituation&) = delete;

 private:
  StrictObserver& strict_;
  std::string saved_;
};

}  // namespace ffglhost
