// The host framebuffer of the checks that compare pictures: a 32-bit float
// colour texture, so that what a plug-in draws is read back exactly (NaN and
// values outside 0..1 included), optionally with a depth buffer, and a second
// framebuffer onto the same picture for a host that reads from another
// framebuffer than it draws into.
#pragma once
#include <GL/glew.h>

#include <string>
#include <vector>

#include "DefaultState.h"
#include "GLObjects.h"

namespace ffglhost {

class CheckTarget {
 public:
  // Throws CheckFailure when the framebuffer is not complete.
  CheckTarget(int width, int height, bool depth = false);
  ~CheckTarget();
  CheckTarget(const CheckTarget&) = delete;
  CheckTarget& operator=(const CheckTarget&) = delete;

  // Both bindings on the framebuffer, the viewport over all of it.
  HostBindings Home() const;
  GLuint framebuffer() const { return framebuffer_.id(); }
  int width() const { return width_; }
  int height() const { return height_; }
  // Fills the picture with `colour` (and the depth buffer with 1).
  void Fill(const float colour[4]);
  std::vector<float> Pixels() const;

 private:
  int width_, height_;
  GLTexture colour_;
  GLFramebuffer framebuffer_;
  GLFramebuffer otherFramebuffer_;
  GLuint depth_ = 0;
};

// Empty when every pixel is valid premultiplied colour (finite, alpha in
// 0..1, colour in 0..alpha); otherwise the first pixel that is not and why.
std::string InvalidPixel(const std::vector<float>& pixels, int width);
// Empty when no channel differs by more than `tolerance`; otherwise the first
// pixel that does, with both colours.
std::string PictureDifference(const std::vector<float>& expected, const std::vector<float>& drawn, int width,
                              float tolerance, const char* expectedName);

}  // namespace ffglhost
