/*
 * Creates the texture at its hardware size, filled with zeros. Upload writes each frame into the
 * bottom-left corner after flipping it bottom row first. record describes both sizes and the
 * texture name for the plug-in.
 */
#include "host/InputTexture.h"

#include <vector>

#include "system/HostError.h"

namespace ffglhost {

// A hardware side of 0 or less falls back to the picture side; e.g. (640, 480, 1024, 0) gives
// 1024x480.
InputTexture::InputTexture(int width, int height, int hardwareWidth, int hardwareHeight)
    : width_(width),
      height_(height),
      hardwareWidth_(hardwareWidth > 0 ? hardwareWidth : width),
      hardwareHeight_(hardwareHeight > 0 ? hardwareHeight : height) {
  if (width <= 0 || height <= 0) throw HostError("the input picture size must not be zero");
  if (hardwareWidth_ < width || hardwareHeight_ < height)
    throw HostError("the input texture (" + std::to_string(hardwareWidth_) + "x" + std::to_string(hardwareHeight_) +
                    ") is smaller than the picture (" + std::to_string(width) + "x" + std::to_string(height) + ")");
  // The unused border is transparent black, not undefined memory.
  const std::vector<uint8_t> clear(static_cast<size_t>(hardwareWidth_) * hardwareHeight_ * 4, 0);
  RestoringTextureBinding bound(0, texture_.id());
  // Alignment 1 matches the tightly packed rows. Afterwards 4, the GL default, is set rather than
  // the earlier value; Upload does the same.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, hardwareWidth_, hardwareHeight_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               clear.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamping stops linear filtering at the texture's edges from blending in texels from the
  // opposite side.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void InputTexture::Upload(const Image& image) {
  if (image.width != width_ || image.height != height_)
    throw HostError("an input frame is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                    ", not " + std::to_string(width_) + "x" + std::to_string(height_));
  // Frames arrive top row first and GL rows start at the bottom, so after the flip the frame's top
  // row lands in texture row height-1.
  const Image bottomUp = FlipRows(image);
  RestoringTextureBinding bound(0, texture_.id());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.rgba.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

FFGLTextureStruct InputTexture::record() const {
  return {static_cast<uint32_t>(width_), static_cast<uint32_t>(height_), static_cast<uint32_t>(hardwareWidth_),
          static_cast<uint32_t>(hardwareHeight_), texture_.id()};
}

}  // namespace ffglhost
