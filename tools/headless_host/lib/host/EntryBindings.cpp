#include "host/EntryBindings.h"

#include <GL/glew.h>

namespace ffglhost {

namespace {

constexpr ReadBinding kTurns[] = {ReadBinding::None, ReadBinding::Other, ReadBinding::Joined};
constexpr unsigned kTurnCount = sizeof kTurns / sizeof kTurns[0];

void BindFramebuffers(const HostBindings& bindings) {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, bindings.drawFramebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, bindings.readFramebuffer);
}

}  // namespace

HostBindings Arranged(const HostBindings& bindings, ReadBinding read) {
  HostBindings arranged = bindings;
  switch (read) {
    case ReadBinding::None: arranged.readFramebuffer = 0; break;
    case ReadBinding::Other: arranged.readFramebuffer = bindings.otherFramebuffer; break;
    case ReadBinding::Joined: arranged.readFramebuffer = bindings.drawFramebuffer; break;
  }
  return arranged;
}

void EntryBindings::Rebind(const HostBindings& home) { home_ = entered_ = home; }

void EntryBindings::Enter(uint32_t code) {
  entered_ = Arranged(home_, kTurns[turns_[code]++ % kTurnCount]);
  BindFramebuffers(entered_);
}

void EntryBindings::Leave() {
  entered_ = home_;
  BindFramebuffers(home_);
}

}  // namespace ffglhost
