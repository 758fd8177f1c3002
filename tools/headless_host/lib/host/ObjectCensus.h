// Which GL objects exist in the current context: every name from 1 up to a
// limit, asked with glIs* per kind. Two censuses taken around some work name
// what it left behind (names stay small in a context that is not shared).
#pragma once
#include <GL/glew.h>

#include <cstddef>
#include <set>
#include <string>
#include <utility>

namespace ffglhost {

class ObjectCensus {
 public:
  static ObjectCensus Take(GLuint highestName = 4096);

  // "program 3, texture 7" for every object alive now that was not alive in
  // `before`; empty when there is none.
  std::string NewSince(const ObjectCensus& before) const;
  // "2 textures, 1 framebuffer" for the objects alive now that were not
  // alive in `before`: kinds and counts; empty when there is none.
  std::string NewCountsSince(const ObjectCensus& before) const;
  // How many objects of one kind ("program", "texture", ...) are alive.
  size_t Count(const std::string& kind) const;
  // How many objects of every kind are alive.
  size_t Total() const { return objects_.size(); }

 private:
  std::set<std::pair<std::string, GLuint>> objects_;
};

}  // namespace ffglhost
