/*
 * Chooses the read-framebuffer arrangement each plug-in call enters with, and judges the read
 * binding the call hands back. Enter cycles each function code through kTurns using its own
 * counter in turns_, and binds the result; Leave rebinds home_. JudgeReadBinding turns a read
 * binding moved onto the draw framebuffer into a note, then expects the joined arrangement so the
 * rest of the check does not report it again.
 */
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

// Empty when the call entered joined, where read equal to draw is no move, or when read is not the
// draw framebuffer. Example: draw 5 and read 0 on entry, then read 5 after the call, gives the
// note.
std::string ReadBindingMovedNote(const HostBindings& entered, int read) {
  if (entered.readFramebuffer == entered.drawFramebuffer || read != static_cast<int>(entered.drawFramebuffer))
    return "";
  return "the read framebuffer binding is the host's draw framebuffer " + std::to_string(read) + ", not " +
         std::to_string(entered.readFramebuffer) +
         " as on entry: the host framebuffer restored with GL_FRAMEBUFFER (the common SDK's way); a host that reads "
         "from another framebuffer sees its read binding change";
}

std::string HostFramebufferRestoredNote(const HostBindings& entered, int read, const std::string& call) {
  const std::string note = ReadBindingMovedNote(entered, read);
  return note.empty() ? "" : "after " + call + ": " + note;
}

HandedBack JudgeReadBinding(const HostBindings& entered) {
  GLint read = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  HandedBack handedBack{entered, ReadBindingMovedNote(entered, read)};
  if (!handedBack.note.empty()) handedBack.expected = Arranged(entered, ReadBinding::Joined);
  return handedBack;
}

void EntryBindings::Rebind(const HostBindings& home) { home_ = entered_ = home; }

void EntryBindings::Enter(uint32_t code) {
  // turns_[code] starts at 0 on first use. Post-increment modulo 3 gives None, Other, Joined, None
  // and so on, separately for each code.
  entered_ = Arranged(home_, kTurns[turns_[code]++ % kTurnCount]);
  BindFramebuffers(entered_);
}

void EntryBindings::Leave() {
  entered_ = home_;
  BindFramebuffers(home_);
}

}  // namespace ffglhost
