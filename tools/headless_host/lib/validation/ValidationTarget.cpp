/*
 * Backs the picture-comparing checks with a float framebuffer and judges what is read back from
 * it. CheckTarget's constructor builds one colour texture shared by two framebuffers, with depth
 * on the first only; Fill clears that picture and Pixels reads it back as RGBA floats, four per
 * pixel from the bottom row up. InvalidPixel and PictureDifference then scan such a vector and
 * return the first offending pixel as text, or an empty string. ExpectedOutputColour and
 * ColourRuleText pick and describe the colour rule that InvalidPixel applies.
 */
#include "validation/ValidationTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "validation/ValidationChecks.h"

namespace ffglhost {

CheckTarget::CheckTarget(int width, int height, bool depth) : width_(width), height_(height) {
  {
    // The texture is bound only for this block; nearest filtering keeps a read of the texture from
    // blending neighbouring texels.
    RestoringTextureBinding texture(0, colour_.id());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  // The depth renderbuffer has the same size as the colour texture, which a complete framebuffer
  // needs.
  if (depth) {
    depth_.emplace();
    glBindRenderbuffer(GL_RENDERBUFFER, depth_->id());
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
  }
  // Both framebuffers share the one colour texture, so a draw into either shows in the other; the
  // depth buffer goes on the first only. Each one must be complete, or the constructor throws.
  for (GLuint framebuffer : {framebuffer_.id(), otherFramebuffer_.id()}) {
    ScopedFramebufferBinding bound(framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_.id(), 0);
    if (depth_ && framebuffer == framebuffer_.id())
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_->id());
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      throw CheckFailure("the host cannot make its " + std::to_string(width) + "x" + std::to_string(height) +
                         " float framebuffer");
  }
}

// Only the width and height of the viewport are set; the rest of HostBindings keeps its defaults.
HostBindings CheckTarget::Home() const {
  HostBindings bindings;
  bindings.drawFramebuffer = bindings.readFramebuffer = framebuffer_.id();
  bindings.otherFramebuffer = otherFramebuffer_.id();
  bindings.viewport[2] = width_;
  bindings.viewport[3] = height_;
  return bindings;
}

// Clears the depth buffer to 1 only when there is one.
void CheckTarget::Fill(const float colour[4]) {
  ScopedFramebufferBinding bound(framebuffer_.id());
  glClearColor(colour[0], colour[1], colour[2], colour[3]);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | (depth_ ? GL_DEPTH_BUFFER_BIT : 0));
  // The clear colour goes back to zero, so a later clear elsewhere does not inherit `colour`.
  glClearColor(0, 0, 0, 0);
}

std::vector<float> CheckTarget::Pixels() const {
  // Four floats per pixel: 640x360 reads 921,600 floats.
  std::vector<float> texels(static_cast<size_t>(width_) * height_ * 4);
  ScopedFramebufferBinding bound(framebuffer_.id());
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_FLOAT, texels.data());
  return texels;
}

namespace {
// Pixels are judged within the smallest difference a host can show: half a
// step of an 8-bit framebuffer, which rounds to the same byte. Colour 0.001
// above an alpha of 0.00002, or a colour of -0.001, is the same black there
// and noise in a float framebuffer; 2/255 above alpha is a visible glow.
constexpr float kVisibleTolerance = 0.5f / 255.0f;
constexpr const char* kToleranceText = "within 0.5/255 (half a step of an 8-bit framebuffer)";
}  // namespace

// Only a source of API 2.0, 2.1 or 2.2 is taken as straight; effects, mixers and sources of any
// other major or minor version count as premultiplied.
OutputColour ExpectedOutputColour(const PluginDescription& info) {
  constexpr uint32_t kFirstPremultipliedSourceMinor = 3;
  return info.type == ffgl::kTypeSource && info.apiMajor == 2 && info.apiMinor < kFirstPremultipliedSourceMinor
             ? OutputColour::Straight
             : OutputColour::Premultiplied;
}

std::string ColourRuleText(OutputColour colour) {
  return std::string(colour == OutputColour::Straight ? "straight colour (a source of API 2.2 or lower)"
                                                      : "premultiplied colour") +
         " " + kToleranceText;
}

// The checks run in order and the first that fails names the fault, so a NaN channel is reported
// as not finite, never as out of range. A premultiplied (0.6, 0, 0, 0.5) fails because 0.6 is
// above 0.5 + 0.5/255; drawn straight, its ceiling is 1 and it passes. A trailing run of fewer
// than four floats is not read.
std::string InvalidPixel(const std::vector<float>& pixels, int width, OutputColour colour) {
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
    const float* p = &pixels[i];
    const float a = p[3];
    const float ceiling = colour == OutputColour::Straight ? 1.0f : a;
    const char* fault = nullptr;
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]) || !std::isfinite(a))
      fault = "not a finite colour";
    else if (a > 1.0f + kVisibleTolerance)
      fault = "alpha above 1";
    else if (a < -kVisibleTolerance || p[0] < -kVisibleTolerance || p[1] < -kVisibleTolerance ||
             p[2] < -kVisibleTolerance)
      fault = "a negative colour";
    else if (p[0] > ceiling + kVisibleTolerance || p[1] > ceiling + kVisibleTolerance ||
             p[2] > ceiling + kVisibleTolerance)
      fault = colour == OutputColour::Straight ? "colour above 1"
                                               : "colour above alpha (straight alpha), not premultiplied colour";
    if (!fault) continue;
    char text[200];
    // x is the pixel modulo the width and y the row from the bottom, the order in which
    // glReadPixels fills the vector.
    const size_t pixel = i / 4;
    std::snprintf(text, sizeof text, "pixel (%zu, %zu) is (%g, %g, %g, %g): %s", pixel % static_cast<size_t>(width),
                  pixel / static_cast<size_t>(width), p[0], p[1], p[2], p[3], fault);
    return text;
  }
  return "";
}

// Compares up to the shorter vector only. A NaN difference counts as 1, so it fails any tolerance
// below 1.
std::string PictureDifference(const std::vector<float>& expected, const std::vector<float>& drawn, int width,
                              float tolerance, const char* expectedName) {
  for (size_t i = 0; i + 3 < expected.size() && i + 3 < drawn.size(); i += 4) {
    float most = 0.0f;
    for (size_t c = 0; c < 4; ++c) {
      const float difference = std::fabs(expected[i + c] - drawn[i + c]);
      most = std::isnan(difference) ? 1.0f : std::max(most, difference);
    }
    // With tolerance 0.01, a largest channel difference of 0.004 passes and one of 0.02 is
    // reported.
    if (most <= tolerance) continue;
    const size_t pixel = i / 4;
    char text[260];
    std::snprintf(text, sizeof text, "pixel (%zu, %zu) is (%.3f, %.3f, %.3f, %.3f), %s (%.3f, %.3f, %.3f, %.3f)",
                  pixel % static_cast<size_t>(width), pixel / static_cast<size_t>(width), drawn[i], drawn[i + 1],
                  drawn[i + 2], drawn[i + 3], expectedName, expected[i], expected[i + 1], expected[i + 2],
                  expected[i + 3]);
    return text;
  }
  return "";
}

}  // namespace ffglhost
