// Volume shading, the outline tube, the 3D conversion and hudOver: the cases
// where they must leave the picture alone, their bounds, and that they act.
#include <cmath>
#include <vector>

#include "GLTest.h"
#include "LibraryProbe.h"

namespace {

using kivtest::BoundTextures;
using kivtest::ExpectCases;
using kivtest::Fill;
using kivtest::GLTest;
using kivtest::LibraryProbe;
using kivtest::RGBA;

// An 8 × 8 field with a person on the left: mask and soft fall from 1 to 0
// across x, the wide channel more slowly, luma varies along y.
std::vector<float> SlopedField() {
  // Texels are pushed row by row with y outermost, so the first eight texels are row 0, which is
  // the bottom row in GL.
  std::vector<float> texels;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // u and v are texel centres. For x = 0, u = 0.0625. For x = 7, u = 0.9375.
      const float u = (x + 0.5f) / 8, v = (y + 0.5f) / 8;
      // The four channels are 1 − u, 1 − u², 1 − u/2 and 0.3 + v/2. At x = 7 that gives 0.0625,
      // 0.121 and 0.531, so the third channel stays highest across the person.
      texels.insert(texels.end(), {1 - u, 1 - u * u, 1 - 0.5f * u, 0.3f + 0.5f * v});
    }
  return texels;
}

// Fixture for the volume tests; textures added to textures_ stay alive for the whole test because
// they belong to the fixture.
class VolumeGLTest : public GLTest {
 protected:
  // Points the "maskField" sampler at unit 1 and "physField" at unit 5, the units the tests pass
  // to Add.
  static void FieldUnits(LibraryProbe& p) {
    p.SetInt("maskField", 1);
    p.SetInt("physField", 5);
  }
  // Textures added in a test body stay alive until the fixture is destroyed, so they outlast the
  // ExpectCases draws.
  BoundTextures textures_;
};

// Amount 0, a tiny amount and NaN must each return the input colour exactly, with tolerance 0.
TEST_F(VolumeGLTest, Vol3DLeavesTheColourAloneWhereItMust) {
  textures_.Add(1, 8, 8, SlopedField(), GL_LINEAR);
  ExpectCases(
      {
          {"amount 0", "return vec4( vol3D( vec3( 0.3, 0.6, 0.9 ), vec2( 0.3, 0.5 ), 0.0 ), 0.0 );",
           {0.3f, 0.6f, 0.9f, 0}, 0},
          {"amount 0.001", "return vec4( vol3D( vec3( 0.3, 0.6, 0.9 ), vec2( 0.3, 0.5 ), 0.001 ), 0.0 );",
           {0.3f, 0.6f, 0.9f, 0}, 0},
          {"amount NaN", "return vec4( vol3D( vec3( 0.3, 0.6, 0.9 ), vec2( 0.3, 0.5 ), probeNaN ), 0.0 );",
           {0.3f, 0.6f, 0.9f, 0}, 0},
          {"vol3DPM of transparent black", "return vol3DPM( vec4( 0.0 ), vec2( 0.3, 0.5 ), 1.0 );", {0, 0, 0, 0}},
          {"vol3DPM keeps alpha", "return vec4( 0.0, 0.0, 0.0, vol3DPM( vec4( 0.2, 0.1, 0.3, 0.4 ), vec2( 0.3, 0.5 ), 1.0 ).a );",
           {0, 0, 0, 0.4f}, 0},
      },
      FieldUnits);
}

// On a uniform field there is no slope to shade, so vol3D must return the colour within 1e-4 at
// amounts 1 and 0.5.
TEST_F(VolumeGLTest, Vol3DOnAFlatFieldAndOutsideThePerson) {
  struct Field {
    const char* what;
    RGBA texel;
  };
  // The second texel has 0 in its first channel, so the probe point lies outside the person.
  const Field fields[] = {{"flat field", {1, 1, 1, 0.5f}}, {"outside the person", {0, 0, 0.3f, 0.2f}}};
  for (const Field& f : fields) {
    // The container is local to each loop pass, so each field's texture is destroyed before the
    // next field is added.
    BoundTextures textures;
    textures.Add(1, 4, 4, Fill(4, 4, f.texel));
    ExpectCases(
        {
            {std::string(f.what) + ", amount 1", "return vec4( vol3D( vec3( 0.3, 0.6, 0.9 ), vec2( 0.5 ), 1.0 ), 0.0 );",
             {0.3f, 0.6f, 0.9f, 0}, 1e-4f},
            {std::string(f.what) + ", amount 0.5", "return vec4( vol3D( vec3( 0.8, 0.1, 0.0 ), vec2( 0.2 ), 0.5 ), 0.0 );",
             {0.8f, 0.1f, 0, 0}, 1e-4f},
        },
        FieldUnits);
  }
}

// The point (0.3, 0.5) lies on the slope of SlopedField. Each channel must stay finite and move
// more than 0.01 away from 0.5.
TEST_F(VolumeGLTest, Vol3DShadesInsideASlopedPerson) {
  textures_.Add(1, 8, 8, SlopedField(), GL_LINEAR);
  LibraryProbe probe(kivtest::CaseBody({"return vec4( vol3D( vec3( 0.5 ), vec2( 0.3, 0.5 ), 1.0 ), 0.0 );"}));
  ASSERT_TRUE(probe.valid()) << probe.log();
  FieldUnits(probe);
  // Cases(1) draws the single case; [0] is its colour.
  const RGBA shaded = probe.Cases(1)[0];
  for (int c = 0; c < 3; ++c) {
    EXPECT_TRUE(std::isfinite(shaded[c]));
    EXPECT_GT(std::fabs(shaded[c] - 0.5f), 0.01f) << "channel " << c;
  }
}

TEST_F(VolumeGLTest, Make3DPMBounds) {
  textures_.Add(1, 8, 8, SlopedField(), GL_LINEAR);
  // Unit 5 receives a single texel (0.2, −0.1, 0, 0), which physField samples at every point.
  textures_.Add(5, 1, 1, Fill(1, 1, {0.2f, -0.1f, 0, 0}));
  ExpectCases(
      {
          {"zero strengths return the input", "return make3DPM( vec4( 0.1, 0.2, 0.3, 0.5 ), vec2( 0.3, 0.5 ), 0.0, 0.0, 0.0 );",
           {0.1f, 0.2f, 0.3f, 0.5f}, 1e-6f},
          {"zero strengths, transparent", "return make3DPM( vec4( 0.0 ), vec2( 0.6, 0.2 ), 0.0, 0.0, 0.0 );",
           {0, 0, 0, 0}, 0},
          {"an opaque object takes no shadow", "return make3DPM( vec4( 0.2, 0.3, 0.4, 1.0 ), vec2( 0.9, 0.1 ), 0.0, 0.0, 10.0 );",
           {0.2f, 0.3f, 0.4f, 1}, 1e-6f},
      },
      FieldUnits);
}

TEST_F(VolumeGLTest, Make3DPMShadowIsCappedAt09) {
  // Wide channel 1 everywhere: both shadow taps are at their maximum, 0.9.
  textures_.Add(1, 4, 4, Fill(4, 4, {1, 1, 1, 0.5f}));
  ExpectCases(
      {
          {"shadow 10", "return make3DPM( vec4( 0.0 ), vec2( 0.5 ), 0.0, 0.0, 10.0 );", {0, 0, 0, 0.9f}},
          {"shadow 0.5", "return make3DPM( vec4( 0.0 ), vec2( 0.5 ), 0.0, 0.0, 0.5 );", {0, 0, 0, 0.45f}},
          {"strong relief and shadow", "return make3DPM( vec4( 0.0 ), vec2( 0.5 ), 5.0, 0.0, 5.0 );", {0, 0, 0, 0.9f}},
      },
      FieldUnits);
}

// An opaque object must keep alpha 1 and stay within 0..1 per channel. Its summed change from the
// input must still exceed 0.02.
TEST_F(VolumeGLTest, Make3DPMLightsAnOpaqueObject) {
  textures_.Add(1, 8, 8, SlopedField(), GL_LINEAR);
  LibraryProbe probe(kivtest::CaseBody({"return make3DPM( vec4( 0.5, 0.4, 0.3, 1.0 ), vec2( 0.3, 0.5 ), 0.9, 0.6, 0.7 );"}));
  ASSERT_TRUE(probe.valid()) << probe.log();
  FieldUnits(probe);
  const RGBA lit = probe.Cases(1)[0];
  EXPECT_NEAR(lit[3], 1.0f, 1e-6f);
  float change = 0;
  for (int c = 0; c < 3; ++c) {
    EXPECT_TRUE(std::isfinite(lit[c]));
    EXPECT_GE(lit[c], 0.0f);
    EXPECT_LE(lit[c], 1.0f);
    // 0.5 − 0.1 × c gives the input channel c: 0.5, 0.4, 0.3.
    change += std::fabs(lit[c] - (0.5f - 0.1f * c));
  }
  EXPECT_GT(change, 0.02f);
}

TEST_F(VolumeGLTest, RimTube) {
  // The tube's centre is where the wide channel equals 0.5 + 0.2 × inset.
  textures_.Add(1, 4, 4, Fill(4, 4, {1, 1, 0.5f, 0.5f}));
  // |(0.4, 0.6, 0.7)| = √1.01, so ld ≈ 0.6965. top ≈ 0.6965 × (0.45 + 0.4876) ≈ 0.653.
  const double ld = 0.7 / std::sqrt(0.4 * 0.4 + 0.6 * 0.6 + 0.7 * 0.7);  // diffuse of a flat tube top
  const float top = static_cast<float>(ld * (0.45 + 0.7 * ld));
  // Widths 0 and −1 must yield transparent black. "Far from the contour" differs from the flat-top
  // case in its other arguments, and only the flat-top case is opaque.
  ExpectCases(
      {
          {"width 0", "return rimTube3( vec2( 0.5 ), 0.0, vec3( 0.2 ), vec3( 1.0 ), vec3( 1.0 ), 0.5, 0.0, 0.0 );",
           {0, 0, 0, 0}, 0},
          {"negative width", "return rimTube3( vec2( 0.5 ), -1.0, vec3( 0.2 ), vec3( 1.0 ), vec3( 1.0 ), 0.5, 0.0, 0.0 );",
           {0, 0, 0, 0}, 0},
          {"far from the contour", "return rimTube3( vec2( 0.5 ), 1.0, vec3( 0.2 ), vec3( 1.0 ), vec3( 1.0 ), 0.5, 2.0, 0.0 );",
           {0, 0, 0, 0}, 0},
          {"on the contour, flat top", "return rimTube3( vec2( 0.5 ), 1.0, vec3( 0.0 ), vec3( 1.0 ), vec3( 0.0 ), 0.5, 0.0, 0.0 );",
           {top, top, top, 1}, 1e-4f},
      },
      FieldUnits);
}

// hud() wraps hudOver's in-out arguments so a case can return them. The expectations fit alpha =
// h.a + a(1 − h.a), colour = (h.rgb + col·a(1 − h.a)) / alpha. For example, (0, 0.5, 0, 0.5) over
// transparent red gives (0, 1, 0, 0.5).
TEST_F(VolumeGLTest, HudOver) {
  const char* helpers = "vec4 hud( vec3 col, float alpha, vec4 h ) { hudOver( col, alpha, h ); return vec4( col, alpha ); }";
  // No setup function here; helpers is passed as extra program text.
  ExpectCases(
      {
          {"transparent overlay", "return hud( vec3( 0.2, 0.4, 0.6 ), 0.5, vec4( 0.0 ) );", {0.2f, 0.4f, 0.6f, 0.5f}},
          {"opaque overlay", "return hud( vec3( 0.2, 0.4, 0.6 ), 0.5, vec4( 0.9, 0.1, 0.3, 1.0 ) );", {0.9f, 0.1f, 0.3f, 1}},
          {"both alphas 0", "return hud( vec3( 0.2, 0.4, 0.6 ), 0.0, vec4( 0.0 ) );", {0.2f, 0.4f, 0.6f, 0}},
          {"half over opaque", "return hud( vec3( 1.0, 0.0, 0.0 ), 1.0, vec4( 0.0, 0.5, 0.0, 0.5 ) );", {0.5f, 0.5f, 0, 1}},
          {"half over transparent", "return hud( vec3( 1.0, 0.0, 0.0 ), 0.0, vec4( 0.0, 0.5, 0.0, 0.5 ) );", {0, 1, 0, 0.5f}},
      },
      {}, helpers);
}

TEST_F(VolumeGLTest, BodyVelocityAndInertiaInPSpace) {
  textures_.Add(5, 1, 1, Fill(1, 1, {0.1f, 0.2f, 0.3f, 0.4f}));
  // Only physField is pointed at a unit, because unit 5 holds the only texture in this test.
  auto setup = [](LibraryProbe& p) {
    p.SetInt("physField", 5);
    p.Set("resolution", 16.0f, 8.0f);
    p.Set("Inertia", 0.5f);
  };
  ExpectCases({{"bodyVelP, inertiaP", "return vec4( bodyVelP( vec2( 0.5 ) ), inertiaP( vec2( 0.5 ) ) );",
                {0.32f, 0.32f, 0.3f, 0.2f}}},
              setup);
}

}  // namespace
