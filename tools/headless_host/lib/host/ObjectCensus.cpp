/*
 * Records each live GL object as a (kind, name) pair and compares two such records. It finds them
 * by probing every name from 1 to a limit with one glIs* test per kind. The set orders pairs by
 * kind text and then by name, so objects of one kind sit together; NewCountsSince relies on this.
 */
#include "host/ObjectCensus.h"

#include <vector>

namespace ffglhost {

namespace {

// One row of the census table: a kind's label and its test for whether a name is an object of that
// kind.
struct Kind {
  const char* name;
  GLboolean (*exists)(GLuint);
};

// glIs* are GLEW function pointers, read when the census runs.
GLboolean IsProgram(GLuint n) { return glIsProgram(n); }
GLboolean IsShader(GLuint n) { return glIsShader(n); }
GLboolean IsTexture(GLuint n) { return glIsTexture(n); }
GLboolean IsFramebuffer(GLuint n) { return glIsFramebuffer(n); }
GLboolean IsRenderbuffer(GLuint n) { return glIsRenderbuffer(n); }
GLboolean IsBuffer(GLuint n) { return glIsBuffer(n); }
GLboolean IsVertexArray(GLuint n) { return glIsVertexArray(n); }
GLboolean IsQuery(GLuint n) { return glIsQuery(n); }
GLboolean IsSampler(GLuint n) { return glIsSampler(n); }
GLboolean IsTransformFeedback(GLuint n) { return glIsTransformFeedback(n); }

const Kind kKinds[] = {
    {"program", IsProgram},           {"shader", IsShader},
    {"texture", IsTexture},           {"framebuffer", IsFramebuffer},
    {"renderbuffer", IsRenderbuffer}, {"buffer", IsBuffer},
    {"vertex array", IsVertexArray},  {"query", IsQuery},
    {"sampler", IsSampler},           {"transform feedback", IsTransformFeedback},
};

}  // namespace

ObjectCensus ObjectCensus::Take(GLuint highestName) {
  ObjectCensus census;
  // Ten kinds times the default 4096 names make 40960 glIs* calls; name 0 is never probed.
  for (const Kind& kind : kKinds)
    for (GLuint name = 1; name <= highestName; ++name)
      if (kind.exists(name)) census.objects_.emplace(kind.name, name);
  return census;
}

std::string ObjectCensus::NewSince(const ObjectCensus& before) const {
  std::string report;
  for (const auto& object : objects_) {
    // An object counts as new only if its exact kind and name were absent before; a name deleted
    // and recreated in between is not reported.
    if (before.objects_.count(object)) continue;
    if (!report.empty()) report += ", ";
    report += object.first + " " + std::to_string(object.second);
  }
  return report;
}

std::string ObjectCensus::NewCountsSince(const ObjectCensus& before) const {
  std::vector<std::pair<std::string, size_t>> counts;
  for (const auto& object : objects_) {
    if (before.objects_.count(object)) continue;
    // Entries of one kind are adjacent, so a new group starts only when the kind changes.
    if (counts.empty() || counts.back().first != object.first) counts.push_back({object.first, 0});
    ++counts.back().second;
  }
  std::string report;
  for (const auto& [kind, count] : counts) {
    if (!report.empty()) report += ", ";
    // "query" becomes "queries" and "vertex array" becomes "vertex arrays"; a count of 1 keeps the
    // singular.
    const std::string plural = kind.back() == 'y' ? kind.substr(0, kind.size() - 1) + "ies" : kind + "s";
    report += std::to_string(count) + " " + (count == 1 ? kind : plural);
  }
  return report;
}

size_t ObjectCensus::Count(const std::string& kind) const {
  size_t count = 0;
  for (const auto& object : objects_) count += object.first == kind;
  return count;
}

}  // namespace ffglhost
