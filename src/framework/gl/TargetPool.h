// The render-size targets that the effect's own pass draws into (the scale
// target and the effect target) are the largest of all; instances of one GL
// context that want the same size share one through this process-wide pool.
// Sharing is safe because every user draws into its entry and copies it out
// within one Render, and a host runs the instances of one context one after
// another (a context is current on one thread at a time).
//
// Hosts with several render threads, one context each, use the pool at the
// same time: the list and the reference counts are guarded by a lock, held
// only while they are searched or changed. Targets are created and deleted
// outside it; an entry is only ever used in the context that created it.
#pragma once
#include <GL/glew.h>

#include <list>
#include <mutex>
#include <vector>

#include "ffgl/FFGLFBO.h"

namespace kivfx {

class TargetPool {
  struct Entry {
    void* context;  // GL context current when the entry was created
    int width;
    int height;
    GLenum format;   // always GL_RGBA8
    int references;  // slots that point to the entry
    ffglex::FFGLFBO target;
  };

 public:
  // A per-instance pointer to a pool entry, or empty. Its destructor makes no
  // GL call: the instance gives the slot back in its GL release.
  class Slot {
   public:
    Slot() = default;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    bool Empty() const { return entry_ == nullptr; }
    // The shared target, or null when the slot is empty.
    const ffglex::FFGLFBO* Target() const { return entry_ ? &entry_->target : nullptr; }

   private:
    friend class TargetPool;
    Entry* entry_ = nullptr;
  };

  // The one pool of the process, created on first use and never destroyed.
  static TargetPool& Shared();

  // Points the slot to a GL_RGBA8 target of width x height in the current GL
  // context: the slot's own entry when it still fits, else the first fitting
  // entry of the list, else a new one. False (slot left empty) when no target
  // can be created.
  bool Acquire(Slot& slot, int width, int height);
  // Empties the slot; the entry goes when no slot refers to it any more.
  void Release(Slot& slot);

  // A copy of the list, for diagnostics and tests.
  struct EntryState {
    void* context;
    int width;
    int height;
    GLenum format;
    int references;
    GLuint framebuffer;
  };
  std::vector<EntryState> Entries() const;

 private:
  static bool Fits(const Entry& entry, void* context, int width, int height);

  mutable std::mutex mutex_;  // guards entries_ and every entry's references
  std::list<Entry> entries_;  // a list keeps entry addresses stable for the slots
};

}  // namespace kivfx
