// The holder of one linked GL program. Programs come from the shared program
// cache: instances in one context that compile the same texts share a program.
#pragma once
#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/ProgramCache.h"

namespace ffglex {

class FFGLShader {
 public:
  FFGLShader() = default;
  // Frees memory only: the program stays with the cache until ReleaseProgram,
  // which the GL release of an instance always runs before destruction.
  ~FFGLShader() = default;
  FFGLShader(const FFGLShader&) = delete;
  FFGLShader& operator=(const FFGLShader&) = delete;

  // Takes the cached program for these texts in the current context, or
  // compiles and links one. False for a missing or empty vertex text, for a
  // missing or empty fragment text without feedback varyings (then without any
  // GL call and keeping the old program), and for compile or link errors,
  // which go to the debug output and standard output.
  bool CompileProgram(const char* vertexText, const char* fragmentText);
  bool CompileProgram(const char* vertexText, const char* geometryText, const char* fragmentText);
  bool CompileProgram(const std::string& vertexText, const std::string& fragmentText) {
    return CompileProgram(vertexText.c_str(), fragmentText.c_str());
  }
  // Gives the program back to the cache and deletes stage objects still held.
  void ReleaseProgram();
  // Names the program for GPU debuggers (see DebugLabels.h).
  void Label(const char* label) const;

  bool IsReady() const { return program_ != 0; }
  GLuint GetGLID() const { return program_; }
  // Changes with every successful compile, in any instance: whoever keeps
  // uniform locations of this program can tell when they went stale (a GL
  // name alone may be handed out again).
  uint64_t Serial() const { return serial_; }

  // The uniform's location, asked once per name and remembered (-1 included).
  GLint FindUniform(const std::string& name);

  // Uniform setters by name on this program, bound or not. A name the program
  // does not declare, or a shader that is not ready, has no effect.
  void Set(const std::string& name, GLint value);
  void Set(const std::string& name, GLfloat value);
  void Set(const std::string& name, GLfloat x, GLfloat y);
  void Set(const std::string& name, GLfloat x, GLfloat y, GLfloat z);
  void Set(const std::string& name, GLfloat x, GLfloat y, GLfloat z, GLfloat w);

 private:
  bool CompileStage(GLenum stage, const char* text, GLuint& shader);
  bool Link();
  void DeleteStages();

  GLuint vertexShader_ = 0;
  GLuint geometryShader_ = 0;
  GLuint fragmentShader_ = 0;
  GLuint program_ = 0;
  uint64_t serial_ = 0;
  std::vector<std::string> feedbackVaryings_;
  std::unordered_map<std::string, GLint> uniformLocations_;
  kivfx::ProgramCache::Entry* cacheEntry_ = nullptr;
};

}  // namespace ffglex
