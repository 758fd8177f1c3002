/*
 * Queues the window's GLFW mouse, key, character and scroll events and replays them a frame's
 * worth at a time. InstallInputCallbacks stores the queue as the window's user pointer and sets
 * callbacks that push Events; NextFrame then pops events into a kept FrameInput until a
 * conflicting change. Buttons, keys and the position persist across frames, while characters and
 * wheel amounts are per frame. RemoveInputCallbacks must run before the queue goes away.
 */
#include "InputQueue.h"

#include <GLFW/glfw3.h>

#include <set>

namespace ffglhost::preview {

namespace {

// Needs the user pointer set by InstallInputCallbacks; the callbacks are set only after it.
InputQueue& QueueOf(GLFWwindow* window) { return *static_cast<InputQueue*>(glfwGetWindowUserPointer(window)); }

void OnMove(GLFWwindow* window, double x, double y) { QueueOf(window).Push({InputQueue::Kind::Move, 0, false, x, y}); }

void OnButton(GLFWwindow* window, int button, int action, int) {
  QueueOf(window).Push({InputQueue::Kind::Button, button, action == GLFW_PRESS, 0.0, 0.0});
}

void OnKey(GLFWwindow* window, int key, int, int action, int) {
  if (action == GLFW_REPEAT) return;  // ImGui repeats held keys itself
  QueueOf(window).Push({InputQueue::Kind::Key, key, action == GLFW_PRESS, 0.0, 0.0});
}

void OnCharacter(GLFWwindow* window, unsigned int character) {
  QueueOf(window).Push({InputQueue::Kind::Character, static_cast<int>(character), false, 0.0, 0.0});
}

void OnScroll(GLFWwindow* window, double x, double y) {
  QueueOf(window).Push({InputQueue::Kind::Scroll, 0, false, x, y});
}

}  // namespace

FrameInput InputQueue::NextFrame() {
  // Typed characters and scrolling count for one frame only; buttons, keys and the position carry
  // over.
  state_.characters.clear();
  state_.wheelX = state_.wheelY = 0.0;
  std::set<int> changedButtons, changedKeys;
  bool moved = false;
  while (!events_.empty()) {
    const Event& event = events_.front();
    // Button 0 down then up: the down is applied, the up breaks the loop and waits for the next
    // frame. A button after a move waits too, so a click lands where the mouse was.
    if (event.kind == Kind::Button && (changedButtons.count(event.code) || moved)) break;
    if (event.kind == Kind::Move && !changedButtons.empty()) break;
    if (event.kind == Kind::Key && changedKeys.count(event.code)) break;
    switch (event.kind) {
      case Kind::Move:
        state_.x = event.x;
        state_.y = event.y;
        moved = true;
        break;
      case Kind::Button:
        // Codes outside the arrays are not stored but still count as changed, so a second change
        // of one still ends the frame.
        if (event.code >= 0 && event.code < FrameInput::kButtons) state_.buttons[event.code] = event.down;
        changedButtons.insert(event.code);
        break;
      case Kind::Key:
        if (event.code >= 0 && event.code < FrameInput::kKeys) state_.keys[event.code] = event.down;
        changedKeys.insert(event.code);
        break;
      // Characters and scrolling never end a frame; all of them up to the break are taken.
      case Kind::Character: state_.characters.push_back(static_cast<unsigned int>(event.code)); break;
      case Kind::Scroll:
        state_.wheelX += event.x;
        state_.wheelY += event.y;
        break;
    }
    events_.pop_front();
  }
  return state_;
}

void InstallInputCallbacks(GLFWwindow* window, InputQueue* queue) {
  glfwSetWindowUserPointer(window, queue);
  glfwSetCursorPosCallback(window, OnMove);
  glfwSetMouseButtonCallback(window, OnButton);
  glfwSetKeyCallback(window, OnKey);
  glfwSetCharCallback(window, OnCharacter);
  glfwSetScrollCallback(window, OnScroll);
}

// The callbacks go before the user pointer, so no callback runs against a cleared pointer.
void RemoveInputCallbacks(GLFWwindow* window) {
  glfwSetCursorPosCallback(window, nullptr);
  glfwSetMouseButtonCallback(window, nullptr);
  glfwSetKeyCallback(window, nullptr);
  glfwSetCharCallback(window, nullptr);
  glfwSetScrollCallback(window, nullptr);
  glfwSetWindowUserPointer(window, nullptr);
}

}  // namespace ffglhost::preview
