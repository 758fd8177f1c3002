// A headless OpenGL 4.1 core context through WGL: a hidden window of its own
// gives the device context; rendering goes to framebuffer objects.
#pragma once
#include <string>

namespace ffglhost {

class WglContext {
 public:
  // Creates the context and makes it current; on failure valid() is false and
  // error() says why.
  WglContext();
  ~WglContext();
  WglContext(const WglContext&) = delete;
  WglContext& operator=(const WglContext&) = delete;

  bool valid() const { return context_ != nullptr; }
  const std::string& error() const { return error_; }

  // Makes this context current on the calling thread.
  bool makeCurrent() const;
  // Leaves the calling thread with no current context.
  static void releaseCurrent();
  // The HGLRC, as wglGetCurrentContext reports it while current.
  void* handle() const { return context_; }

 private:
  void* window_ = nullptr;         // HWND
  void* deviceContext_ = nullptr;  // HDC
  void* context_ = nullptr;        // HGLRC
  std::string error_;
};

}  // namespace ffglhost
