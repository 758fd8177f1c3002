// A headless OpenGL 4.1 core context through EGL on Mesa's surfaceless
// platform: no display, no window; rendering goes to framebuffer objects.
#pragma once
#include <memory>
#include <string>

namespace ffglhost {

class EglContext {
 public:
  // Creates the context; on failure valid() is false and error() says why.
  EglContext();
  ~EglContext();
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;

  bool valid() const { return context_ != nullptr; }
  const std::string& error() const { return error_; }

  // Makes this context current on the calling thread.
  bool makeCurrent() const;
  // Leaves the calling thread with no current context.
  static void releaseCurrent();
  void* handle() const { return context_; }

 private:
  void* display_ = nullptr;
  void* context_ = nullptr;
  std::string error_;
};

}  // namespace ffglhost
