// The messages a check's process sends its runner, one per line: what the
// check is doing, each fault and note as it is seen, and how the check ended.
// Typed on both sides; only EncodeCheckMessage and DecodeCheckMessage know
// the line format (a letter, then tab-separated fields with line breaks,
// tabs and backslashes escaped), so that any text, the plug-in's included,
// arrives as it was sent.
#pragma once
#include <optional>
#include <string>

namespace ffglhost {

enum class CheckMessageKind : char {
  Step = 'S',    // what the check does now: a crash or a hang is reported with the last one
  Fault = 'X',   // one fault; the check goes on
  Note = 'N',    // a finding that is no fault
  Passed = 'P',  // the end: what was checked or measured
  Failed = 'F',  // the end: the check stopped on a fault of its own finding
  Error = 'E',   // the end: an exception the check did not raise itself
};

struct CheckMessage {
  CheckMessageKind kind = CheckMessageKind::Step;
  std::string text;       // the step, the fault or note itself, or the end's detail
  std::string situation;  // where a fault or note was seen, or ""
  std::string call;       // the host call a fault or note was seen after, or ""
};

// One line, ending with a line break and holding no other.
std::string EncodeCheckMessage(const CheckMessage& message);
// The message of a line (without its line break); nothing when it is none.
std::optional<CheckMessage> DecodeCheckMessage(const std::string& line);

}  // namespace ffglhost
