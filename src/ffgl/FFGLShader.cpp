/*
 * Builds GL programs from shader texts through a cache shared per context. CompileProgram first
 * asks the cache for a program keyed by the context, every text and the feedback varyings. Only on
 * a miss does it compile each stage, link, delete the stage objects and add the result to the
 * cache. ReleaseProgram undoes either path: it hands a cached program back to the cache and
 * deletes one that was never cached. Uniform locations are looked up once per name until the
 * program changes, and a counter shared by the whole process stamps each successful compile.
 */
#include "ffgl/FFGLShader.h"

#include "ffgl/DebugLabels.h"
#include <atomic>
#include <cstring>
#include <iostream>

#include "platform/Platform.h"

namespace ffglex {

namespace {

bool IsEmpty(const char* text) { return text == nullptr || *text == '\0'; }

// Compile and link errors go to the debug channel and to standard output; the
// host's log callback is not used.
void LogError(const std::string& message) {
  platform::DebugOutput(message);
  std::cout << message << std::endl;
}

// Any stage that is neither vertex nor geometry is labelled as fragment.
const char* StageLabel(GLenum stage) {
  switch (stage) {
    case GL_VERTEX_SHADER: return "Vertex Shader error: ";
    case GL_GEOMETRY_SHADER: return "Geometry Shader error: ";
    default: return "Fragment Shader error: ";
  }
}

// The pre-increment makes the first serial 1, so the member's initial 0 means never compiled. The
// atomic keeps instances on different threads from drawing the same value.
uint64_t NextSerial() {
  static std::atomic<uint64_t> serial{0};
  return ++serial;
}

}  // namespace

void FFGLShader::Label(const char* label) const { LabelObject(GL_PROGRAM, program_, label); }

bool FFGLShader::CompileProgram(const char* vertexText, const char* fragmentText) {
  return CompileProgram(vertexText, nullptr, fragmentText);
}

bool FFGLShader::CompileProgram(const char* vertexText, const char* geometryText, const char* fragmentText) {
  if (IsEmpty(vertexText)) return false;
  // A fragment text may be left out only when feedback varyings are set, which is the case of
  // transform feedback without drawn output.
  if (IsEmpty(fragmentText) && feedbackVaryings_.empty()) return false;
  ReleaseProgram();

  // The key pairs the current context with the texts, a null geometry or fragment text counting as
  // empty. The same texts in another context therefore compile anew.
  void* context = platform::CurrentGLContext();
  std::string key = kivfx::ProgramSourceKey(vertexText, geometryText ? geometryText : "",
                                            fragmentText ? fragmentText : "", feedbackVaryings_);
  kivfx::ProgramCache& cache = kivfx::ProgramCache::Shared();
  // On a hit no stage is compiled, but the serial still advances, so holders of old locations see
  // a change.
  if (kivfx::ProgramCache::Entry* entry = cache.Acquire(context, key)) {
    cacheEntry_ = entry;
    program_ = entry->program;
    uniformLocations_.clear();
    serial_ = NextSerial();
    return true;
  }

  // Compiling happens outside the cache's lock.
  const bool compiled = CompileStage(GL_VERTEX_SHADER, vertexText, vertexShader_) &&
                        (IsEmpty(geometryText) || CompileStage(GL_GEOMETRY_SHADER, geometryText, geometryShader_)) &&
                        (IsEmpty(fragmentText) || CompileStage(GL_FRAGMENT_SHADER, fragmentText, fragmentShader_));
  // Because && short-circuits, the first failing stage stops the others. ReleaseProgram then
  // deletes any stage objects created and a half-linked program.
  if (!compiled || !Link()) {
    ReleaseProgram();
    return false;
  }
  // A linked program no longer needs its stage objects, so they are detached and deleted before
  // the program goes to the cache.
  DeleteStages();
  cacheEntry_ = cache.Add(context, std::move(key), program_);
  serial_ = NextSerial();
  return true;
}

// The shader name is written into the caller's member before compiling, so a failure leaves it for
// DeleteStages to free.
bool FFGLShader::CompileStage(GLenum stage, const char* text, GLuint& shader) {
  shader = glCreateShader(stage);
  if (shader == 0) return false;
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint status = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status == GL_TRUE) return true;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // At least one byte, so data() points at writable storage. The resize then trims at the first
  // NUL, dropping the terminator that GL writes.
  std::string log(static_cast<size_t>(length > 1 ? length : 1), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  log.resize(std::strlen(log.c_str()));
  LogError(StageLabel(stage) + log);
  return false;
}

bool FFGLShader::Link() {
  program_ = glCreateProgram();
  if (program_ == 0) return false;
  // Geometry and fragment stages left at 0 are not attached.
  for (GLuint stage : {vertexShader_, geometryShader_, fragmentShader_})
    if (stage != 0) glAttachShader(program_, stage);
  // The varyings must be declared before glLinkProgram. The c_str pointers stay valid because
  // feedbackVaryings_ is not changed during the call.
  if (!feedbackVaryings_.empty()) {
    std::vector<const char*> names;
    for (const std::string& name : feedbackVaryings_) names.push_back(name.c_str());
    glTransformFeedbackVaryings(program_, static_cast<GLsizei>(names.size()), names.data(), GL_INTERLEAVED_ATTRIBS);
  }
  glLinkProgram(program_);
  GLint status = GL_FALSE;
  glGetProgramiv(program_, GL_LINK_STATUS, &status);
  if (status == GL_TRUE) return true;
  // The log is cut to 1023 characters, and the zeroed array keeps it terminated.
  char log[1024] = {};
  glGetProgramInfoLog(program_, sizeof log - 1, nullptr, log);
  LogError(std::string("Fragment Shader error: ") + log);
  return false;
}

// Runs after a successful link and on release, and detaches only while a program exists.
void FFGLShader::DeleteStages() {
  for (GLuint* stage : {&vertexShader_, &geometryShader_, &fragmentShader_}) {
    if (*stage == 0) continue;
    if (program_ != 0) glDetachShader(program_, *stage);
    glDeleteShader(*stage);
    *stage = 0;
  }
}

// A cached program belongs to the cache, so program_ is zeroed here and not deleted below.
void FFGLShader::ReleaseProgram() {
  if (cacheEntry_ != nullptr) {
    kivfx::ProgramCache::Shared().Release(cacheEntry_);
    cacheEntry_ = nullptr;
    program_ = 0;
  }
  DeleteStages();
  if (program_ != 0) {  // linked or half-linked here, never handed to the cache
    glDeleteProgram(program_);
    program_ = 0;
  }
  uniformLocations_.clear();
}

GLint FFGLShader::FindUniform(const std::string& name) {
  if (auto found = uniformLocations_.find(name); found != uniformLocations_.end()) return found->second;
  const GLint location = program_ != 0 ? glGetUniformLocation(program_, name.c_str()) : -1;
  // Without a program there is nothing to remember: the next program answers.
  if (program_ != 0) uniformLocations_.emplace(name, location);
  return location;
}

// Each setter gets the location through FindUniform and writes it with the glProgramUniform form
// that matches its argument count and type. For example, three floats go to glProgramUniform3f.
void FFGLShader::Set(const std::string& name, GLint value) {
  if (GLint location = FindUniform(name); location >= 0) glProgramUniform1i(program_, location, value);
}
void FFGLShader::Set(const std::string& name, GLfloat value) {
  if (GLint location = FindUniform(name); location >= 0) glProgramUniform1f(program_, location, value);
}
void FFGLShader::Set(const std::string& name, GLfloat x, GLfloat y) {
  if (GLint location = FindUniform(name); location >= 0) glProgramUniform2f(program_, location, x, y);
}
void FFGLShader::Set(const std::string& name, GLfloat x, GLfloat y, GLfloat z) {
  if (GLint location = FindUniform(name); location >= 0) glProgramUniform3f(program_, location, x, y, z);
}
void FFGLShader::Set(const std::string& name, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
  if (GLint location = FindUniform(name); location >= 0) glProgramUniform4f(program_, location, x, y, z, w);
}

}  // namespace ffglex
