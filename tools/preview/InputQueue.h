// Every mouse, key and text event of the preview window, kept in order and
// handed to the panel a frame at a time. ImGui of this version reads the
// mouse and the keys as states once per frame, so at a few frames per second
// a quick key tap or click (down and up between two frames) was lost and a
// fast drag ended where the mouse was let go. Here a press and its release
// always land in different frames, and a move and a button change too.
#pragma once
#include <array>
#include <deque>
#include <vector>

struct GLFWwindow;

namespace ffglhost::preview {

// What the panel sees in one frame.
struct FrameInput {
  static constexpr int kKeys = 512;   // ImGui's KeysDown of this version
  static constexpr int kButtons = 5;  // ImGui's MouseDown
  double x = -1.0e30, y = -1.0e30;    // the mouse, window units; far away until it moves
  std::array<bool, kButtons> buttons{};
  std::array<bool, kKeys> keys{};
  std::vector<unsigned int> characters;  // typed this frame
  double wheelX = 0.0, wheelY = 0.0;     // scrolled this frame
};

class InputQueue {
 public:
  enum class Kind { Move, Button, Key, Character, Scroll };
  struct Event {
    Kind kind = Kind::Move;
    int code = 0;  // button, key or character
    bool down = false;
    double x = 0.0, y = 0.0;  // position or scroll offsets
  };

  void Push(const Event& event) { events_.push_back(event); }
  // The input of the next frame: the events up to a second change of one
  // button or key, a button change after a move, or a move after a button
  // change; the rest wait for the frames after.
  FrameInput NextFrame();
  bool empty() const { return events_.empty(); }

 private:
  std::deque<Event> events_;
  FrameInput state_;
};

// Sends the window's mouse, key, text and scroll events into `queue` (which
// must outlive the window's callbacks; RemoveInputCallbacks undoes this).
void InstallInputCallbacks(GLFWwindow* window, InputQueue* queue);
void RemoveInputCallbacks(GLFWwindow* window);

}  // namespace ffglhost::preview
