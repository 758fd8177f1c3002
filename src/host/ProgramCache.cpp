/*
 * Keeps one mutex-guarded std::list of entries, each pairing a GL context and source key with a
 * linked program and its reference count. A caller builds the key with ProgramSourceKey and calls
 * Acquire for its context; on a null answer it links the program itself and registers it with Add.
 * Each reference taken is given back through Release, which deletes the program outside the lock
 * once the count reaches zero.
 */
#include "host/ProgramCache.h"

#include <utility>

namespace kivfx {

std::string ProgramSourceKey(const std::string& vertex, const std::string& geometry, const std::string& fragment,
                             const std::vector<std::string>& feedbackVaryings) {
  std::string key;
  // The three extra bytes are the 0x01 separators; feedback varyings and their 0x02 bytes are not
  // reserved for and may grow the string.
  key.reserve(vertex.size() + geometry.size() + fragment.size() + 3);
  key.append(vertex).push_back('\x01');
  key.append(geometry).push_back('\x01');
  key.append(fragment).push_back('\x01');
  for (const std::string& varying : feedbackVaryings) key.append(varying).push_back('\x02');
  return key;
}

ProgramCache& ProgramCache::Shared() {
  static ProgramCache* cache = new ProgramCache;
  return *cache;
}

ProgramCache::Entry* ProgramCache::Acquire(void* context, const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Entry& entry : entries_) {
    // An entry whose program is gone (a destroyed context whose handle came
    // back) is passed over and stays in the list.
    if (entry.context == context && entry.key == key && glIsProgram(entry.program)) {
      ++entry.references;
      return &entry;
    }
  }
  return nullptr;
}

ProgramCache::Entry* ProgramCache::Add(void* context, std::string key, GLuint program) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back(Entry{context, std::move(key), program, 1});
  return &entries_.back();
}

void ProgramCache::Release(Entry* entry) {
  if (entry == nullptr) return;
  GLuint program = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Post-decrement tests the old count: a count of 2 drops to 1 and returns, a count of 1 drops
    // to 0 and the entry is removed.
    if (entry->references-- > 1) return;
    program = entry->program;
    entries_.remove_if([entry](const Entry& e) { return &e == entry; });
  }
  if (glIsProgram(program)) glDeleteProgram(program);
}

std::vector<ProgramCache::EntryState> ProgramCache::Entries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<EntryState> states;
  for (const Entry& entry : entries_) states.push_back({entry.context, entry.program, entry.references});
  return states;
}

}  // namespace kivfx
