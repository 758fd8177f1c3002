// The preview's window: GLFW with an OpenGL 4.1 core context and Dear ImGui
// on top. The plug-in's picture is copied from its framebuffer, scaled to fill
// the area left of the panel at its aspect ratio; the panel is drawn over it
// by ImGui's OpenGL back-end, which saves and restores the GL state it
// touches. Input events reach the panel through an InputQueue.
#pragma once
#include <memory>
#include <string>

#include "media/Image.h"

struct GLFWwindow;

namespace ffglhost::preview {

class InputQueue;

class PreviewWindow {
 public:
  // Width of the control panel at the window's right edge, in window units.
  static constexpr int kPanelWidth = 360;

  // The window for a picture of pictureWidth x pictureHeight: at first 1:1
  // when it fits in 960 x 720, else scaled down; it follows the window's size.
  // Throws HostError when there is no display or no OpenGL 4.1 context.
  PreviewWindow(int pictureWidth, int pictureHeight, const std::string& title);
  ~PreviewWindow();
  PreviewWindow(const PreviewWindow&) = delete;
  PreviewWindow& operator=(const PreviewWindow&) = delete;

  bool ShouldClose() const;
  void Close();
  // The OpenGL renderer and version, e.g. "llvmpipe (LLVM 15.0.6, 256 bits), 4.5 (Core Profile) Mesa 22.3.6".
  std::string renderer() const;
  // Handles the window's events and starts the panel's frame. `idle`: nothing
  // is drawn meanwhile (paused), so wait a little for an event instead of
  // spinning.
  void BeginFrame(bool idle = false);
  // Draws the picture from `framebuffer` (width x height) and the panel into
  // the window's back buffer.
  void Draw(unsigned framebuffer, int width, int height);
  // The window's back buffer as drawn, top row first (opaque).
  Image ReadBack() const;
  void Present();

  // The panel's place in window units.
  float panelX() const;
  float panelHeight() const;

 private:
  GLFWwindow* window_ = nullptr;
  bool imguiReady_ = false;
  std::unique_ptr<InputQueue> input_;
};

// Where a picture of w x h goes in an area of areaWidth x areaHeight: in its
// middle, as large as fits with its aspect ratio kept.
struct PictureRect {
  int x = 0, y = 0, width = 0, height = 0;  // y from the top
};
PictureRect FitPicture(int width, int height, int areaWidth, int areaHeight);

}  // namespace ffglhost::preview
