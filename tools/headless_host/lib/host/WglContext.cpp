/*
 * Builds a headless OpenGL 4.1 core context on Windows. The constructor registers a hidden window
 * class once per process, creates a window that is never shown, and sets a double-buffered RGBA
 * pixel format on its device context. It then borrows a throwaway legacy context to look up
 * wglCreateContextAttribsARB, and uses that function to create the core context and make it
 * current. A failing step stores a message in error_ and returns with context_ null, so valid() is
 * false; the destructor frees whatever was acquired, in reverse order.
 */
#include "host/WglContext.h"

#include <windows.h>

namespace ffglhost {

namespace {

// From WGL_ARB_create_context and WGL_ARB_create_context_profile.
constexpr int kContextMajorVersion = 0x2091;
constexpr int kContextMinorVersion = 0x2092;
constexpr int kContextProfileMask = 0x9126;
constexpr int kContextCoreProfileBit = 0x0001;
using CreateContextAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);

constexpr wchar_t kWindowClass[] = L"ffglhost hidden GL window";

// A function-local static runs the registration once. A class that is already registered counts as
// success, so a second WglContext in the same process does not fail here.
bool RegisterWindowClass() {
  static const bool registered = [] {
    WNDCLASSW windowClass{};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

// WGL hands out the ARB creation function only while some context is current:
// a plain legacy context on the same device context serves for the lookup.
CreateContextAttribs FindCreateContextAttribs(HDC dc) {
  HGLRC legacy = wglCreateContext(dc);
  if (!legacy) return nullptr;
  // The caller's current context is saved and put back whether or not the legacy context could be
  // made current. The legacy context is then deleted, because only the function pointer is kept.
  HDC previousDC = wglGetCurrentDC();
  HGLRC previous = wglGetCurrentContext();
  CreateContextAttribs create = nullptr;
  if (wglMakeCurrent(dc, legacy))
    create = reinterpret_cast<CreateContextAttribs>(
        reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
  wglMakeCurrent(previousDC, previous);
  wglDeleteContext(legacy);
  return create;
}

}  // namespace

WglContext::WglContext() {
  if (!RegisterWindowClass()) {
    error_ = "cannot register the hidden window's class";
    return;
  }
  // Never shown: the window only lends its device context to WGL.
  HWND window = CreateWindowExW(0, kWindowClass, L"ffglhost", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (!window) {
    error_ = "cannot create a hidden window (is a display available? under Wine, start Xvfb)";
    return;
  }
  // The window and device context are stored as soon as they exist, so the destructor frees them
  // even when a later step returns with an error.
  window_ = window;
  HDC dc = GetDC(window);
  deviceContext_ = dc;
  PIXELFORMATDESCRIPTOR format{};
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 32;
  format.cAlphaBits = 8;
  format.cDepthBits = 24;
  format.iLayerType = PFD_MAIN_PLANE;
  // ChoosePixelFormat answers 0 when no format fits. A window's pixel format can be set only once,
  // which is one reason the window belongs to this object alone.
  const int chosen = ChoosePixelFormat(dc, &format);
  if (chosen == 0 || !SetPixelFormat(dc, chosen, &format)) {
    error_ = "no OpenGL pixel format for the hidden window";
    return;
  }
  CreateContextAttribs create = FindCreateContextAttribs(dc);
  if (!create) {
    error_ = "the OpenGL driver offers no wglCreateContextAttribsARB (needed for a core context)";
    return;
  }
  // A zero-terminated list of attribute pairs: major 4, minor 1, core profile.
  const int attribs[] = {kContextMajorVersion, 4, kContextMinorVersion, 1,
                         kContextProfileMask, kContextCoreProfileBit, 0};
  // The null second argument shares no objects with any other context.
  HGLRC context = create(dc, nullptr, attribs);
  if (!context) {
    error_ = "cannot create an OpenGL 4.1 core context through WGL";
    return;
  }
  context_ = context;
  // If the context cannot be made current, it is deleted here and context_ is cleared so valid()
  // reports the failure; the window and device context are left for the destructor.
  if (!makeCurrent()) {
    wglDeleteContext(context);
    context_ = nullptr;
    error_ = "cannot make the WGL context current";
  }
}

WglContext::~WglContext() {
  if (context_) {
    // Unbinds only when this context is current on the calling thread, so another thread's binding
    // is not touched before the delete.
    if (wglGetCurrentContext() == context_) releaseCurrent();
    wglDeleteContext(static_cast<HGLRC>(context_));
  }
  // The device context is handed back before its window is destroyed.
  if (deviceContext_) ReleaseDC(static_cast<HWND>(window_), static_cast<HDC>(deviceContext_));
  if (window_) DestroyWindow(static_cast<HWND>(window_));
}

// Returns false without calling WGL when creation failed.
bool WglContext::makeCurrent() const {
  return context_ && wglMakeCurrent(static_cast<HDC>(deviceContext_), static_cast<HGLRC>(context_));
}

void WglContext::releaseCurrent() { wglMakeCurrent(nullptr, nullptr); }

}  // namespace ffglhost
