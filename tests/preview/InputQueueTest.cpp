// The preview's input at a few frames per second: every tap, click and drag
// reaches the panel, each change of a key or button in a frame of its own.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include "InputQueue.h"
#include "PreviewWindow.h"

namespace {

using ffglhost::preview::FrameInput;
using ffglhost::preview::InputQueue;
using Kind = InputQueue::Kind;

TEST(InputQueueTest, ATapBetweenTwoFramesIsSeenDownThenUp) {
  InputQueue queue;
  queue.Push({Kind::Key, GLFW_KEY_SPACE, true});
  queue.Push({Kind::Key, GLFW_KEY_SPACE, false});
  queue.Push({Kind::Key, GLFW_KEY_ESCAPE, true});
  queue.Push({Kind::Key, GLFW_KEY_ESCAPE, false});
  const FrameInput first = queue.NextFrame();
  EXPECT_TRUE(first.keys[GLFW_KEY_SPACE]);
  EXPECT_FALSE(first.keys[GLFW_KEY_ESCAPE]);
  const FrameInput second = queue.NextFrame();
  EXPECT_FALSE(second.keys[GLFW_KEY_SPACE]);
  EXPECT_TRUE(second.keys[GLFW_KEY_ESCAPE]);  // another key may change in the same frame
  EXPECT_FALSE(queue.NextFrame().keys[GLFW_KEY_ESCAPE]);
  EXPECT_TRUE(queue.empty());
}

// A fast drag between two slow frames: pressed where it started, moved while
// held, let go where it ended.
TEST(InputQueueTest, AFastDragKeepsItsPressMovesAndRelease) {
  InputQueue queue;
  queue.Push({Kind::Move, 0, false, 10, 20});
  queue.Push({Kind::Button, 0, true});
  queue.Push({Kind::Move, 0, false, 50, 20});
  queue.Push({Kind::Move, 0, false, 90, 20});
  queue.Push({Kind::Button, 0, false});
  queue.Push({Kind::Character, 'a'});
  const struct {
    double x;
    bool down;
  } frames[] = {{10, false}, {10, true}, {90, true}, {90, false}};
  for (const auto& expected : frames) {
    const FrameInput frame = queue.NextFrame();
    EXPECT_EQ(frame.x, expected.x);
    EXPECT_EQ(frame.buttons[0], expected.down);
  }
  EXPECT_TRUE(queue.empty());
}

TEST(InputQueueTest, TextAndScrollArriveOnceEach) {
  InputQueue queue;
  queue.Push({Kind::Character, 'h'});
  queue.Push({Kind::Character, 'i'});
  queue.Push({Kind::Scroll, 0, false, 0, -1});
  queue.Push({Kind::Scroll, 0, false, 0, -2});
  const FrameInput first = queue.NextFrame();
  EXPECT_EQ(first.characters, (std::vector<unsigned int>{'h', 'i'}));
  EXPECT_EQ(first.wheelY, -3.0);
  const FrameInput second = queue.NextFrame();
  EXPECT_TRUE(second.characters.empty());
  EXPECT_EQ(second.wheelY, 0.0);
}

// The picture fills the free area at its aspect ratio, in its middle.
TEST(InputQueueTest, PictureFillsTheAreaInItsMiddle) {
  const struct {
    int width, height, areaWidth, areaHeight;
    ffglhost::preview::PictureRect expected;
  } cases[] = {
      {160, 90, 160, 640, {0, 275, 160, 90}},
      {160, 90, 640, 640, {0, 140, 640, 360}},    // scaled up to the width
      {640, 360, 1000, 360, {180, 0, 640, 360}},  // to the height, centred across
  };
  for (const auto& c : cases) {
    const auto rect = ffglhost::preview::FitPicture(c.width, c.height, c.areaWidth, c.areaHeight);
    EXPECT_EQ(rect.x, c.expected.x);
    EXPECT_EQ(rect.y, c.expected.y);
    EXPECT_EQ(rect.width, c.expected.width);
    EXPECT_EQ(rect.height, c.expected.height);
  }
}

}  // namespace
