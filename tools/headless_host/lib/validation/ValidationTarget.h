// The host framebuffer of the checks that compare pictures: a 32-bit float
// colour texture, so that what a plug-in draws is read back exactly (NaN and
// values outside 0..1 included), optionally with a depth buffer, and a second
// framebuffer onto the same picture for a host that reads from another
// framebuffer than it draws into.
#pragma once
#include <GL/glew.h>

#include <string>
#include <vector>

#include <optional>

#include "host/DefaultState.h"
#include "host/EntryBindings.h"
#include "host/FFGLABI.h"
#include "host/GLObjects.h"
#include "host/PluginDescription.h"

namespace ffglhost {

class CheckTarget {
 public:
  // Throws CheckFailure when the framebuffer is not complete.
  CheckTarget(int width, int height, bool depth = false);
  CheckTarget(const CheckTarget&) = delete;
  CheckTarget& operator=(const CheckTarget&) = delete;

  // Both bindings on the framebuffer, the viewport over all of it.
  HostBindings Home() const;
  FFGLViewportStruct Viewport() const {
    return {0, 0, static_cast<uint32_t>(width_), static_cast<uint32_t>(height_)};
  }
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
  GLFramebuffer otherFramebuffer_;  // onto the same picture: a host's read binding
  std::optional<GLRenderbuffer> depth_;
};

constexpr float kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// What a host takes the plug-in's output to be. Hosts since Resolume 7.4 take
// a source that declares API 2.2 or lower to draw straight colour; effects,
// mixers and sources from API 2.3 on draw premultiplied colour.
enum class OutputColour { Premultiplied, Straight };
OutputColour ExpectedOutputColour(const PluginDescription& info);
// The rule and its tolerance, in words, for the report.
std::string ColourRuleText(OutputColour colour);

// Empty when every pixel is valid colour of the kind the host expects
// (finite, alpha in 0..1, colour in 0..alpha when premultiplied, in 0..1 when
// straight), within the smallest difference a host can show; otherwise the
// first pixel that is not and what is wrong with it.
std::string InvalidPixel(const std::vector<float>& pixels, int width, OutputColour colour);
// Empty when no channel differs by more than `tolerance`; otherwise the first
// pixel that does, with both colours.
std::string PictureDifference(const std::vector<float>& expected, const std::vector<float>& drawn, int width,
                              float tolerance, const char* expectedName);

}  // namespace ffglhost
