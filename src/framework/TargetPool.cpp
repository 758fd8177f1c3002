/*
 * Shares RGBA8 render targets among slots, keyed by GL context, width and height, with a reference
 * count per entry. Acquire keeps a slot's entry while it still fits; otherwise it drops the entry,
 * then joins a fitting one or creates and labels a new target. Release frees the target and erases
 * the entry when its last reference goes.
 */
#include "framework/TargetPool.h"

#include <algorithm>

#include "platform/Platform.h"

namespace kivfx {

namespace {
constexpr GLenum kPoolFormat = GL_RGBA8;
}  // namespace

TargetPool& TargetPool::Shared() {
  // Never destroyed: instances may give slots back while the process shuts down.
  static TargetPool* pool = new TargetPool();
  return *pool;
}

bool TargetPool::Fits(const Entry& entry, void* context, int width, int height) {
  return entry.context == context && entry.width == width && entry.height == height && entry.format == kPoolFormat &&
         entry.target.Exists();
}

bool TargetPool::Acquire(Slot& slot, int width, int height) {
  void* const context = platform::CurrentGLContext();
  // A slot that still fits returns at once with the counts untouched. Otherwise its old reference
  // is dropped before the search, so a resized slot holds only one entry.
  if (slot.entry_ != nullptr && Fits(*slot.entry_, context, width, height)) return true;
  Release(slot);

  auto shared = std::find_if(entries_.begin(), entries_.end(),
                             [&](const Entry& entry) { return Fits(entry, context, width, height); });
  if (shared != entries_.end()) {
    ++shared->references;
    slot.entry_ = &*shared;
    return true;
  }

  Entry created{context, width, height, kPoolFormat, 1, ffglex::FFGLFBO()};
  if (!created.target.Create(width, height, kPoolFormat)) {
    // On failure nothing is added, and the slot stays empty because Release already cleared it.
    created.target.Release();
    return false;
  }
  created.target.Label("pooled target");
  entries_.push_back(std::move(created));
  slot.entry_ = &entries_.back();
  return true;
}

void TargetPool::Release(Slot& slot) {
  Entry* const entry = slot.entry_;
  if (entry == nullptr) return;
  slot.entry_ = nullptr;
  // Other slots still share the target, so only the last reference releases and erases it.
  if (--entry->references > 0) return;
  auto found = std::find_if(entries_.begin(), entries_.end(), [entry](const Entry& e) { return &e == entry; });
  entry->target.Release();
  if (found != entries_.end()) entries_.erase(found);
}

std::vector<TargetPool::EntryState> TargetPool::Entries() const {
  std::vector<EntryState> states;
  for (const Entry& entry : entries_)
    states.push_back(
        {entry.context, entry.width, entry.height, entry.format, entry.references, entry.target.GetGLID()});
  return states;
}

}  // namespace kivfx
