// Short captions drawn into a picture with a built-in 5 x 7 pixel font, so
// that sheets name what each picture shows without any font on the machine.
// Letters are shown in capitals; characters the font lacks show as blanks.
#pragma once
#include <string>

#include "media/Image.h"

namespace ffglhost {

// Width and height in pixels of `text` drawn at `scale`.
int LabelWidth(const std::string& text, int scale);
int LabelHeight(int scale);

// Draws `text` in opaque white with its top-left corner at (x, y), each font
// pixel a scale x scale square; parts outside the picture are left out.
void DrawLabel(Image& image, int x, int y, const std::string& text, int scale = 1);

}  // namespace ffglhost
