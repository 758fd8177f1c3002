/*
 * After each plug-in call, reports any note from the read-binding judgement; on a default-state
 * difference, restores the home state and reports a fault.
 */
#include "validation/StrictObserver.h"

namespace ffglhost {

void StrictObserver::AfterCall(const std::string& call) {
  const HandedBack handedBack = JudgeReadBinding(entry_.Entered());
  if (!handedBack.note.empty()) note_({situation, handedBack.note, call});
  const std::string difference = CheckDefaultState(handedBack.expected);
  entry_.Leave();
  if (difference.empty()) return;
  ApplyDefaultState(entry_.Home());
  fault_({situation, difference, call});
}

}  // namespace ffglhost
