/*
 * Encodes a check message as one line: the kind's letter, a tab, then text, situation and call.
 * Each field is escaped so it holds no tab or newline, and trailing empty fields are left out.
 * Decoding splits on tabs and leaves absent fields empty.
 */
#include "validation/CheckMessage.h"

namespace ffglhost {

namespace {

constexpr char kSeparator = '\t';
constexpr char kEscape = '\\';

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case kEscape: out += "\\\\"; break;
      default: out += c;
    }
  return out;
}

std::string Unescaped(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // A lone backslash at the end of a field is kept as it is.
    if (field[i] != kEscape || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    switch (field[++i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      // Any other escaped character stands for itself, so a doubled backslash decodes to one.
      default: out += field[i];
    }
  }
  return out;
}

bool KnownKind(char letter) {
  for (CheckMessageKind kind : {CheckMessageKind::Step, CheckMessageKind::Fault, CheckMessageKind::Note,
                                CheckMessageKind::Passed, CheckMessageKind::Failed, CheckMessageKind::Error})
    if (letter == static_cast<char>(kind)) return true;
  return false;
}

}  // namespace

std::string EncodeCheckMessage(const CheckMessage& message) {
  std::string line = std::string(1, static_cast<char>(message.kind)) + kSeparator + Escaped(message.text);
  // Situation is written, even when empty, whenever a call follows, so the call always stays the
  // third field.
  if (!message.situation.empty() || !message.call.empty()) line += kSeparator + Escaped(message.situation);
  if (!message.call.empty()) line += kSeparator + Escaped(message.call);
  return line + '\n';
}

std::optional<CheckMessage> DecodeCheckMessage(const std::string& line) {
  if (line.size() < 2 || line[1] != kSeparator || !KnownKind(line[0])) return std::nullopt;
  CheckMessage message;
  message.kind = static_cast<CheckMessageKind>(line[0]);
  std::string* fields[] = {&message.text, &message.situation, &message.call};
  size_t start = 2;
  for (std::string* field : fields) {
    // Escaped tabs are never literal, so splitting here is exact; anything after a third field is
    // ignored.
    const size_t end = line.find(kSeparator, start);
    *field = Unescaped(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return message;
}

}  // namespace ffglhost
