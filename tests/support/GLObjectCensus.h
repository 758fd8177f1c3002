// Which GL objects exist in the current context: every name from 1 up to a
// limit asked with glIs* per kind. Two censuses taken around some work name
// what it left behind; in a fresh context the names in use stay small.
#pragma once
#include <GL/glew.h>

#include <set>
#include <string>
#include <utility>

namespace kivtest {

class GLObjectCensus {
 public:
  static GLObjectCensus Take(GLuint highestName = 1024);

  // "program 3, texture 7" for every object alive now that was not alive in
  // `before`; empty when there is none.
  std::string NewSince(const GLObjectCensus& before) const;
  size_t Count(const std::string& kind) const;

 private:
  std::set<std::pair<std::string, GLuint>> objects_;
};

}  // namespace kivtest
