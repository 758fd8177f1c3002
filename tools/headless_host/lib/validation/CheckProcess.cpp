// What both platforms' check processes share.
#include "validation/CheckProcess.h"

#include <algorithm>

namespace ffglhost {

namespace {

// The length of the UTF-8 character that starts at `at`, or 0 when none does.
size_t CharacterLength(const std::string& text, size_t at) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) return 1;
  const size_t length = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
  return length;
}

// Text every report can carry: a byte that starts no UTF-8 character (a
// plug-in's own code page, a character cut at the limit) becomes '?'.
std::string ValidUtf8(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t length = CharacterLength(text, at);
    out += length ? text.substr(at, length) : "?";
    at += length ? length : 1;
  }
  return out;
}

}  // namespace

void PluginOutput::Add(const char* bytes, size_t size) {
  const size_t room = kMaxPluginOutput - kept_.size();
  kept_.append(bytes, std::min(size, room));
  dropped_ += size - std::min(size, room);
}

std::string PluginOutput::Text() const {
  const std::string kept = ValidUtf8(kept_);
  if (!dropped_) return kept;
  return kept + (kept.empty() || kept.back() == '\n' ? "" : "\n") + "(and " + std::to_string(dropped_) + " more bytes)";
}

}  // namespace ffglhost
