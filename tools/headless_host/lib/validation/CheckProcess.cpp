// What both platforms' check processes share.
#include "validation/CheckProcess.h"

#include <algorithm>

namespace ffglhost {

void PluginOutput::Add(const char* bytes, size_t size) {
  const size_t room = kMaxPluginOutput - kept_.size();
  kept_.append(bytes, std::min(size, room));
  dropped_ += size - std::min(size, room);
}

std::string PluginOutput::Text() const {
  if (!dropped_) return kept_;
  return kept_ + (kept_.empty() || kept_.back() == '\n' ? "" : "\n") + "(and " + std::to_string(dropped_) +
         " more bytes)";
}

}  // namespace ffglhost
