#include "framework/gl/TargetPool.h"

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
  {
    // The slot's own entry belongs to this thread's context, so only the
    // target's existence could change under it, and only in this thread.
    std::lock_guard<std::mutex> lock(mutex_);
    if (slot.entry_ != nullptr && Fits(*slot.entry_, context, width, height)) return true;
  }
  Release(slot);

  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto shared = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& entry) { return Fits(entry, context, width, height); });
    if (shared != entries_.end()) {
      ++shared->references;
      slot.entry_ = &*shared;
      return true;
    }
  }

  // No other thread can add an entry of this context meanwhile: the context
  // is current here.
  std::list<Entry> created;
  created.push_back(Entry{context, width, height, kPoolFormat, 1, ffglex::FFGLFBO()});
  ffglex::FFGLFBO& target = created.back().target;
  if (!target.Create(width, height, kPoolFormat)) {
    target.Release();
    return false;
  }
  target.Label("pooled target");
  std::lock_guard<std::mutex> lock(mutex_);
  slot.entry_ = &created.back();
  entries_.splice(entries_.end(), created);  // the entry keeps its address
  return true;
}

void TargetPool::Release(Slot& slot) {
  Entry* const entry = slot.entry_;
  if (entry == nullptr) return;
  slot.entry_ = nullptr;
  std::list<Entry> unused;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--entry->references > 0) return;
    auto found = std::find_if(entries_.begin(), entries_.end(), [entry](const Entry& e) { return &e == entry; });
    if (found != entries_.end()) unused.splice(unused.end(), entries_, found);
  }
  // GL work outside the lock, in this entry's own context.
  entry->target.Release();
}

std::vector<TargetPool::EntryState> TargetPool::Entries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<EntryState> states;
  for (const Entry& entry : entries_)
    states.push_back(
        {entry.context, entry.width, entry.height, entry.format, entry.references, entry.target.GetGLID()});
  return states;
}

}  // namespace kivfx
