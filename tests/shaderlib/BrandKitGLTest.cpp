// The brand kit: inert with nothing bound (as in this plug-in), and doing
// what it says once an effect binds text lines or a logo.
#include <string>
#include <vector>

#include "GLTest.h"
#include "LibraryProbe.h"

namespace {

using kivtest::BoundTextures;
using kivtest::ExpectCases;
using kivtest::GLTest;
using kivtest::LibraryProbe;

// An empty fixture: each test gets GLTest's setup and teardown and adds nothing of its own.
class BrandKitGLTest : public GLTest {};

TEST_F(BrandKitGLTest, InertWithNothingBound) {
  // Every case passes a tolerance of 0, so with nothing bound the kit must give back its input
  // exactly or exact zeros. The one nonzero state value expected here is brandLogoAsp at 0.05.
  ExpectCases({
      {"brandScreen returns its input", "return brandScreen( vec4( 0.1, 0.2, 0.3, 0.4 ), vec2( 0.5 ) );",
       {0.1f, 0.2f, 0.3f, 0.4f}, 0},
      {"brandScreen in a corner", "return brandScreen( vec4( 0.7, 0.0, 0.9, 1.0 ), vec2( 0.06, 0.94 ) );",
       {0.7f, 0, 0.9f, 1}, 0},
      {"text coverage", "return vec4( brandInk( 0, vec2( 0.5 ) ), brandText( 0, vec2( 0.5 ), vec2( 0.0 ), 1.0 ),"
                        " brandL( 0, vec2( 0.5 ), vec2( 0.0 ), 1.0 ), brandR( 0, vec2( 0.5 ), vec2( 1.0, 0.0 ), 1.0 ) );",
       {0, 0, 0, 0}, 0},
      {"aligned and bold text", "return vec4( brandC( 0, vec2( 0.5 ), vec2( 0.5, 0.0 ), 1.0 ),"
                                " brandLB( 0, vec2( 0.5 ), vec2( 0.0 ), 1.0, 1.0 ),"
                                " brandRB( 0, vec2( 0.5 ), vec2( 1.0, 0.0 ), 1.0, 1.0 ), brandInk( -1, vec2( 0.5 ) ) );",
       {0, 0, 0, 0}, 0},
      {"line widths", "return vec4( brandW( -1 ), brandW( 0 ), brandW( 15 ), brandW( 16 ) );", {0, 0, 0, 0}, 0},
      {"logo at level 0 and 2", "return brandLogoPM( vec2( 0.5 ) ) + brandLogoPML( vec2( 0.5 ), 2.0 );", {0, 0, 0, 0}, 0},
      {"logo in a box", "return brandLogoAt( vec2( 0.5 ), vec2( 0.0 ), 1.0 );", {0, 0, 0, 0}, 0},
      {"logo beside and after text", "return brandLogoBeside( vec2( 0.5 ), vec2( 0.6, 0.4 ), 0.2 )"
                                     " + brandLogoAfter( vec2( 0.5 ), vec2( 0.0, 0.4 ), 0.2, 0.3 );",
       {0, 0, 0, 0}, 0},
      {"logo state", "return vec4( float( brandHasLogo() ), float( brandWithText() ), brandLogoGap( 1.0 ), brandLogoAsp() );",
       {0, 0, 0, 0.05f}, 0},
  });
}

// One line, 4 line heights wide, drawn from the whole width of a 2-texel
// band: ink 1 on the left texel, 0.25 on the right.
void BindOneLine(LibraryProbe& p, int lines) {
  p.SetInt("brandTex", 7);
  p.SetInt("brandLines", lines);
  p.Set("brandRow[0]", 1.0f, 1.0f, 0.0f, 4.0f);
  p.Set("brandRow[1]", 1.0f, 1.0f, 0.0f, 4.0f);
}

// The texels are red 1 on the left and red 0.25 on the right, and the expected ink follows that
// channel. Along the 4-wide line, x 1.0 falls on the left half, 3.0 on the right half and 4.5 past
// the end. At y 1.5 the point lies above the one-unit line height. That gives 1, 0.25, 0 and 0.
TEST_F(BrandKitGLTest, TextLines) {
  BoundTextures textures;
  textures.Add(7, 2, 1, {1, 0, 0, 1, 0.25f, 0, 0, 1});
  // For the alignment case, size 0.25 maps the 4-unit line onto 1.0 of uv. brandText from origin
  // 0.1 puts uv 0.35 at unit 1.0, which is ink 1. brandR ending at 1.0 starts at 0.0, so uv 0.9
  // sits at unit 3.6, which is ink 0.25. brandC around 0.5 also spans 0.0 to 1.0. For bold, 4.05
  // is just past a left line's end and -0.05 just before a right line's start: the plain forms
  // give 0, while the bold forms reach the nearer texel.
  ExpectCases(
      {
          {"ink along the line", "return vec4( brandInk( 0, vec2( 1.0, 0.5 ) ), brandInk( 0, vec2( 3.0, 0.5 ) ),"
                                 " brandInk( 0, vec2( 4.5, 0.5 ) ), brandInk( 0, vec2( 1.0, 1.5 ) ) );",
           {1, 0.25f, 0, 0}},
          {"lines outside 0..brandLines-1", "return vec4( brandInk( 1, vec2( 1.0, 0.5 ) ), brandInk( -1, vec2( 1.0, 0.5 ) ),"
                                            " brandW( 0 ), brandW( 1 ) );",
           {0, 0, 4, 0}},
          {"alignment", "return vec4( brandText( 0, vec2( 0.35, 0.1 ), vec2( 0.1, 0.0 ), 0.25 ),"
                        " brandR( 0, vec2( 0.9, 0.1 ), vec2( 1.0, 0.0 ), 0.25 ),"
                        " brandC( 0, vec2( 0.1, 0.1 ), vec2( 0.5, 0.0 ), 0.25 ),"
                        " brandC( 0, vec2( 0.9, 0.1 ), vec2( 0.5, 0.0 ), 0.25 ) );",
           {1, 0.25f, 1, 0.25f}},
          {"bold reaches past the end of a left-aligned line",
           "return vec4( brandL( 0, vec2( 4.05, 0.5 ), vec2( 0.0 ), 1.0 ), brandLB( 0, vec2( 4.05, 0.5 ), vec2( 0.0 ), 1.0, 1.0 ),"
           " brandR( 0, vec2( -0.05, 0.5 ), vec2( 4.0, 0.0 ), 1.0 ), brandRB( 0, vec2( -0.05, 0.5 ), vec2( 4.0, 0.0 ), 1.0, 1.0 ) );",
           {0, 0.25f, 0, 1}},
      },
      [](LibraryProbe& p) { BindOneLine(p, 1); });
  // A line count beyond the array never reads past it.
  ExpectCases({{"brandLines 40", "return vec4( brandInk( 20, vec2( 1.0, 0.5 ) ), brandW( 20 ), brandInk( 0, vec2( 1.0, 0.5 ) ), 0.0 );",
                {0, 0, 1, 0}}},
              [](LibraryProbe& p) { BindOneLine(p, 40); });
}

// A 2 × 2 logo stored top row first: white on top, blue below.
void BindLogo(LibraryProbe& p, float aspect, float placement, float opacity) {
  // Unit 7 is the unit ScreenLogo binds the logo on. brandLogoPos stays (0, 0, 1, 1) in every run,
  // so only aspect, placement and opacity vary between the ExpectCases calls.
  p.SetInt("brandLogo", 7);
  p.Set("brandLogoInfo", 1.0f, aspect, placement, opacity);
  p.Set("brandLogoPos", 0.0f, 0.0f, 1.0f, 1.0f);
}

// In the wide run, aspect 20 at a height of 0.16 would need 3.2 of width, so the box is expected
// to span x 0.04 to 0.96. That puts 0.05 and 0.95 on the logo and 0.03 and 0.97 in the margins. At
// y 0.49 the point lies in the blue lower row.
TEST_F(BrandKitGLTest, ScreenLogo) {
  BoundTextures textures;
  // Sixteen floats make the 2 × 2 RGBA texels: the first two are white, the last two opaque blue.
  // The expectations show brandScreen showing the first stored row as the top of the logo.
  textures.Add(7, 2, 2, {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1});
  // The backdrop is premultiplied with green 0.2 and alpha 0.4, so any place where the logo is not
  // drawn shows up as exactly these values in g and a.
  const char* under = "vec4( 0.0, 0.2, 0.0, 0.4 )";
  auto at = [&](const char* uv) { return std::string("return brandScreen( ") + under + ", vec2( " + uv + " ) );"; };
  // Centre (placement 6), 0.16 high and wide on a square screen: the box
  // spans 0.42 .. 0.58.
  ExpectCases(
      {
          {"top of the logo", at("0.5, 0.55"), {1, 1, 1, 1}},
          {"bottom of the logo", at("0.5, 0.45"), {0, 0, 1, 1}},
          {"outside the logo", at("0.1, 0.1"), {0, 0.2f, 0, 0.4f}},
      },
      [](LibraryProbe& p) { BindLogo(p, 1.0f, 6.0f, 1.0f); });
  // Half opacity composites the logo over the backdrop. The result is 0.5 × white plus (1 − 0.5) ×
  // (0, 0.2, 0, 0.4), which gives (0.5, 0.6, 0.5, 0.7).
  ExpectCases({{"half opacity", at("0.5, 0.55"), {0.5f, 0.6f, 0.5f, 0.7f}}},
              [](LibraryProbe& p) { BindLogo(p, 1.0f, 6.0f, 0.5f); });
  // Placement 2 moves the box to the top-left corner, so uv (0.1, 0.9) is expected to show the
  // white top row and the centre to show only the backdrop.
  ExpectCases(
      {
          {"top left corner", at("0.1, 0.9"), {1, 1, 1, 1}},
          {"not in the centre", at("0.5, 0.5"), {0, 0.2f, 0, 0.4f}},
      },
      [](LibraryProbe& p) { BindLogo(p, 1.0f, 2.0f, 1.0f); });
  // Aspect 20 would be 3.2 wide: scaled to 92 % of the width, centred.
  ExpectCases(
      {
          {"wide logo, left end", at("0.05, 0.49"), {0, 0, 1, 1}},
          {"wide logo, right end", at("0.95, 0.49"), {0, 0, 1, 1}},
          {"wide logo, left margin", at("0.03, 0.49"), {0, 0.2f, 0, 0.4f}},
          {"wide logo, right margin", at("0.97, 0.49"), {0, 0.2f, 0, 0.4f}},
      },
      [](LibraryProbe& p) { BindLogo(p, 20.0f, 6.0f, 1.0f); });
  // With placement 1, even the point that is on the logo at placement 6 shows only the backdrop.
  ExpectCases({{"placement 1 stays off the screen", at("0.5, 0.55"), {0, 0.2f, 0, 0.4f}}},
              [](LibraryProbe& p) { BindLogo(p, 1.0f, 1.0f, 1.0f); });
}

}  // namespace
