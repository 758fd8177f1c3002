// The framebuffer bindings a strict host calls the plug-in with. The draw and
// the read framebuffer are two bindings: a host may bind its framebuffer for
// drawing only and read from another framebuffer, or from none. So each kind
// of call enters, in turn, draw-only with the read binding at 0, draw-only
// with the read binding at the host's other framebuffer, and with both joined;
// after the call each binding must be back as it was on entry.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "host/DefaultState.h"

namespace ffglhost {

enum class ReadBinding {
  None,    // read binding 0
  Other,   // the host's other framebuffer (bindings.otherFramebuffer)
  Joined,  // the draw framebuffer
};

// `bindings` with the read binding arranged as `read`.
HostBindings Arranged(const HostBindings& bindings, ReadBinding read);

// The one difference in the bindings a call hands back that is a note, not a
// fault: the read binding moved to the host's draw framebuffer. That is
// glBindFramebuffer(GL_FRAMEBUFFER, HostFBO), which the FFGL header asks
// plug-ins to do with the framebuffer the host passes and the common SDK
// does; a host that reads from another framebuffer sees it. Empty when the
// read binding `read` is not that.
std::string ReadBindingMovedNote(const HostBindings& entered, int read);
// The same after `call`: "after <call>: <note>".
std::string HostFramebufferRestoredNote(const HostBindings& entered, int read, const std::string& call);

// The bindings a call must hand back, judged by the same rule wherever a
// host checks them (render, bench, sheet and validate alike).
struct HandedBack {
  HostBindings expected;  // what the rest of the state is compared with
  std::string note;       // ReadBindingMovedNote, or ""
};
// Reads the current read binding after a call that entered with `entered`.
HandedBack JudgeReadBinding(const HostBindings& entered);

class EntryBindings {
 public:
  explicit EntryBindings(const HostBindings& home) : home_(home), entered_(home) {}

  // The bindings between calls (read joined); nothing is bound here.
  void Rebind(const HostBindings& home);
  const HostBindings& Home() const { return home_; }

  // Binds both framebuffers for the next call of function `code`, the next
  // arrangement in this code's turn.
  void Enter(uint32_t code);
  // The bindings the last call entered with: what it must leave.
  const HostBindings& Entered() const { return entered_; }
  // Binds both framebuffers back as Home() has them.
  void Leave();

 private:
  HostBindings home_;
  HostBindings entered_;
  std::map<uint32_t, unsigned> turns_;
};

}  // namespace ffglhost
