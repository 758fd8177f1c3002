// The host's own GL work between plug-in calls must leave the default state
// behind too, or the strict check would blame the plug-in for it.
#include <GL/glew.h>

#include "host/CopyPass.h"
#include "host/DefaultState.h"
#include "GLTest.h"
#include "host/HostTarget.h"
#include "host/InputTexture.h"

namespace {

using ffglhost::Image;

class HostObjectsGLTest : public kivtest::GLTest {
 protected:
  void TearDown() override {
    ffglhost::ApplyDefaultState({});
    GLTest::TearDown();
  }
};

Image Numbered(int width, int height) {
  Image image(width, height);
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i + 3] = 255;
    image.rgba[i + 0] = static_cast<uint8_t>(i / 4);
    image.rgba[i + 1] = static_cast<uint8_t>(255 - i / 4);
  }
  return image;
}

TEST_F(HostObjectsGLTest, UploadClearReadAndCopyLeaveTheDefaultState) {
  ffglhost::HostTarget target(12, 6);
  ffglhost::ApplyDefaultState(target.bindings());
  ffglhost::InputTexture input(12, 6, 16, 8);
  const ffglhost::CopyPass copy;
  ASSERT_EQ(ffglhost::CheckDefaultState(target.bindings()), "");

  input.Upload(Numbered(12, 6));
  EXPECT_EQ(ffglhost::CheckDefaultState(target.bindings()), "");
  target.Clear();
  EXPECT_EQ(ffglhost::CheckDefaultState(target.bindings()), "");
  copy.Draw(input, target);
  EXPECT_EQ(ffglhost::CheckDefaultState(target.bindings()), "");
  // Only the picture part of the padded texture is copied, upright.
  EXPECT_EQ(target.Read().rgba, Numbered(12, 6).rgba);
  EXPECT_EQ(ffglhost::CheckDefaultState(target.bindings()), "");
}

TEST_F(HostObjectsGLTest, ReadBackIsTopRowFirst) {
  ffglhost::HostTarget target(4, 2);
  ffglhost::ApplyDefaultState(target.bindings());
  target.Clear();
  // Paint GL's bottom row (y = 0) opaque white: it is the last row of the image.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 4, 1);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(0, 0, 0, 0);
  glDisable(GL_SCISSOR_TEST);
  const Image image = target.Read();
  EXPECT_EQ(image.pixel(0, 0)[3], 0);
  EXPECT_EQ(image.pixel(0, 1)[3], 255);
}

}  // namespace
