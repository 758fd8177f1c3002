/*
 * Opens a GLFW window with an OpenGL 4.1 core context, loads the GL functions and sets up Dear
 * ImGui with its GLFW and OpenGL 3 back-ends, taking input from an InputQueue instead of the
 * back-end's callbacks. On each loop iteration the caller runs BeginFrame, draws the panel's
 * widgets, then calls Draw, optionally ReadBack, and Present. ReadBack has to come before Present,
 * as it reads the back buffer. FitPicture sizes both the window at construction and the picture in
 * each Draw.
 */
#include "PreviewWindow.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>

#include "host/GLContext.h"
#include "system/HostError.h"
#include "InputQueue.h"

namespace ffglhost::preview {

namespace {

// The largest picture shown 1:1 when the window first opens, and the smallest window height,
// whatever the picture's.
constexpr int kMaxPictureWidth = 960;
constexpr int kMaxPictureHeight = 720;
constexpr int kMinWindowHeight = 640;
// How long a paused preview waits for an event before it looks again.
constexpr double kIdleWaitSeconds = 0.05;

// A function-local static, so the error callback, which gets no user pointer, can leave the latest
// message for the exceptions below.
std::string& GlfwError() {
  static std::string error;
  return error;
}

// Only the latest error is kept; a null description becomes a fixed text.
void KeepGlfwError(int, const char* description) { GlfwError() = description ? description : "unknown GLFW error"; }

// One frame's input as ImGui of this version takes it: states, set after the
// back-end's frame start (which polls the mouse) and before ImGui's.
void Feed(const FrameInput& input, ImGuiIO& io) {
  io.MousePos = ImVec2(static_cast<float>(input.x), static_cast<float>(input.y));
  for (int b = 0; b < FrameInput::kButtons; ++b) io.MouseDown[b] = input.buttons[b];
  for (int k = 0; k < FrameInput::kKeys; ++k) io.KeysDown[k] = input.keys[k];
  const auto& keys = input.keys;
  // A modifier counts as down when either its left or its right key is.
  io.KeyCtrl = keys[GLFW_KEY_LEFT_CONTROL] || keys[GLFW_KEY_RIGHT_CONTROL];
  io.KeyShift = keys[GLFW_KEY_LEFT_SHIFT] || keys[GLFW_KEY_RIGHT_SHIFT];
  io.KeyAlt = keys[GLFW_KEY_LEFT_ALT] || keys[GLFW_KEY_RIGHT_ALT];
  io.KeySuper = keys[GLFW_KEY_LEFT_SUPER] || keys[GLFW_KEY_RIGHT_SUPER];
  for (unsigned int character : input.characters) io.AddInputCharacter(character);
  io.MouseWheelH += static_cast<float>(input.wheelX);
  io.MouseWheel += static_cast<float>(input.wheelY);
}

}  // namespace

// A zero or negative size gives an all-zero rect, which Draw skips. Example: 1920x1080 in 960x720
// scales by min(0.5, 0.667) = 0.5 to 960x540, placed at x 0, y 90.
PictureRect FitPicture(int width, int height, int areaWidth, int areaHeight) {
  PictureRect rect;
  if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0) return rect;
  const double scale = std::min(static_cast<double>(areaWidth) / width, static_cast<double>(areaHeight) / height);
  // Rounded to nearest, and at least one pixel each way so a very narrow picture does not vanish.
  rect.width = std::max(1, static_cast<int>(width * scale + 0.5));
  rect.height = std::max(1, static_cast<int>(height * scale + 0.5));
  rect.x = std::max(0, (areaWidth - rect.width) / 2);
  rect.y = std::max(0, (areaHeight - rect.height) / 2);
  return rect;
}

PreviewWindow::PreviewWindow(int pictureWidth, int pictureHeight, const std::string& title) {
  // Installed before glfwInit so that a failure there still leaves its reason for the message.
  glfwSetErrorCallback(KeepGlfwError);
  if (!glfwInit())
    throw HostError("no display to open the preview window on (" + GlfwError() +
                    "); set DISPLAY, or use 'ffglhost render', which needs none");
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  // 1:1 when the picture fits in kMaxPictureWidth x kMaxPictureHeight.
  const PictureRect shown = FitPicture(pictureWidth, pictureHeight, std::min(pictureWidth, kMaxPictureWidth),
                                       std::min(pictureHeight, kMaxPictureHeight));
  const int width = shown.width + kPanelWidth;
  // The panel is as tall as the window, so even a short picture gets a window at least 640 high.
  const int height = std::max(shown.height, kMinWindowHeight);
  window_ = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
  // Each failure undoes what was set up before it and then throws, since the destructor does not
  // run for a constructor that throws.
  if (!window_) {
    glfwTerminate();
    throw HostError("cannot open an OpenGL 4.1 core window (" + GlfwError() + ")");
  }
  glfwMakeContextCurrent(window_);
  // One buffer swap per display refresh, which paces the loop while it draws.
  glfwSwapInterval(1);
  std::string error;
  if (!LoadGLFunctions(&error)) {
    glfwDestroyWindow(window_);
    glfwTerminate();
    throw HostError(error);
  }
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // the panel has one fixed place; nothing to remember
  ImGui::StyleColorsDark();
  // The back-end's own callbacks would hand ImGui only the state at each
  // frame; the queue hands it every event.
  ImGui_ImplGlfw_InitForOpenGL(window_, false);
  input_ = std::make_unique<InputQueue>();
  InstallInputCallbacks(window_, input_.get());
  // The shader version that matches the 4.1 context.
  ImGui_ImplOpenGL3_Init("#version 410");
  imguiReady_ = true;
}

PreviewWindow::~PreviewWindow() {
  // The queue's callbacks are removed before the window they are on is destroyed.
  if (input_) RemoveInputCallbacks(window_);
  if (imguiReady_) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
  }
  glfwDestroyWindow(window_);
  glfwTerminate();
}

std::string PreviewWindow::renderer() const {
  // glGetString may return null, and each name has its own fallback text.
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return std::string(name ? name : "unknown renderer") + ", " + (version ? version : "unknown version");
}

bool PreviewWindow::ShouldClose() const { return glfwWindowShouldClose(window_); }

void PreviewWindow::Close() { glfwSetWindowShouldClose(window_, GLFW_TRUE); }

void PreviewWindow::BeginFrame(bool idle) {
  // When paused, waits up to 0.05 s for an event, so the loop keeps running but does not spin.
  if (idle)
    glfwWaitEventsTimeout(kIdleWaitSeconds);
  else
    glfwPollEvents();
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();  // polls the mouse; the queue's events replace that
  // The queued input goes in after the back-end's frame start and before ImGui's.
  Feed(input_->NextFrame(), ImGui::GetIO());
  ImGui::NewFrame();
}

float PreviewWindow::panelX() const {
  int width = 0, height = 0;
  glfwGetWindowSize(window_, &width, &height);
  // In window units: the window width less the panel, never below 0.
  return static_cast<float>(std::max(0, width - kPanelWidth));
}

float PreviewWindow::panelHeight() const {
  int width = 0, height = 0;
  glfwGetWindowSize(window_, &width, &height);
  return static_cast<float>(height);
}

void PreviewWindow::Draw(unsigned framebuffer, int width, int height) {
  // Ends the panel's frame; its draw data goes out last, so the panel lies over the picture.
  ImGui::Render();
  int windowWidth = 0, windowHeight = 0, pixelsWide = 0, pixelsHigh = 0;
  glfwGetWindowSize(window_, &windowWidth, &windowHeight);
  glfwGetFramebufferSize(window_, &pixelsWide, &pixelsHigh);
  // Converts window units to pixels for high-DPI screens: a window 1320 wide with a 2640-pixel
  // framebuffer gives 2.0, so the panel takes 720 pixels and the picture area 1920.
  const double pixelsPerUnit = windowWidth > 0 ? static_cast<double>(pixelsWide) / windowWidth : 1.0;
  const int areaWidth = std::max(0, pixelsWide - static_cast<int>(kPanelWidth * pixelsPerUnit + 0.5));

  // The default framebuffer, whatever the plug-in or the previous frame left bound.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, pixelsWide, pixelsHigh);
  glClearColor(0.11f, 0.11f, 0.12f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // The picture is premultiplied: copied as it is, it shows over black.
  const PictureRect rect = FitPicture(width, height, areaWidth, pixelsHigh);
  if (rect.width > 0 && framebuffer != 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // FitPicture counts y from the top and GL from the bottom: at 720 pixels high, with rect.y 90
    // and height 540, the picture spans 90 to 630.
    const int top = pixelsHigh - rect.y;
    // The whole width x height source is scaled with linear filtering into the fitted rect.
    glBlitFramebuffer(0, 0, width, height, rect.x, top - rect.height, rect.x + rect.width, top, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  }
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

Image PreviewWindow::ReadBack() const {
  int width = 0, height = 0;
  glfwGetFramebufferSize(window_, &width, &height);
  Image bottomUp(width, height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  // Tight rows for the read, then the GL default of 4 is put back.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.rgba.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // Every alpha is set to 255, so the PNG is opaque whatever alpha the back buffer holds.
  for (size_t i = 3; i < bottomUp.rgba.size(); i += 4) bottomUp.rgba[i] = 255;
  // GL reads the bottom row first; the rows are flipped so the top row comes first.
  return FlipRows(bottomUp);
}

void PreviewWindow::Present() { glfwSwapBuffers(window_); }

}  // namespace ffglhost::preview
