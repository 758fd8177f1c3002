// The common library measured on a real context: colour and premultiplied
// guards, coordinates, hashes and noise, and the access functions with small
// textures bound to the pipeline's units.
#include <algorithm>
#include <cmath>
#include <string>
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

class CommonLibraryGLTest : public GLTest {};

// For over, the result is expected to be the top plus the bottom times (1 − top alpha). In the
// half case: (0.25, 0, 0) + 0.5 × (0, 0.5, 0) = (0.25, 0.25, 0), and alpha 0.5 + 0.5 = 1.
TEST_F(CommonLibraryGLTest, PremultipliedGuards) {
  // The safePM cases expect three steps. Any NaN or infinite component gives transparent black.
  // Alpha is clamped to 0..1. Each colour channel is then clamped to 0..alpha, so under alpha 0.4,
  // both 2.0 and 0.5 become 0.4. outPM clamps the colour to 0..1 and the coverage to 0..1, then
  // multiplies: (1, 0.5, 0) × 0.5.
  ExpectCases({
      {"safePM limits colour to alpha", "return safePM( vec4( 2.0, 0.5, 0.5, 0.4 ) );", {0.4f, 0.4f, 0.4f, 0.4f}},
      {"safePM clamps", "return safePM( vec4( -1.0, 0.3, 0.9, 0.5 ) );", {0, 0.3f, 0.5f, 0.5f}},
      {"safePM alpha above 1", "return safePM( vec4( 0.2, 0.7, 3.0, 5.0 ) );", {0.2f, 0.7f, 1, 1}},
      {"safePM of NaN colour", "return safePM( vec4( 0.5, probeNaN, 0.2, 1.0 ) );", {0, 0, 0, 0}},
      {"safePM of NaN alpha", "return safePM( vec4( 0.5, 0.5, 0.2, probeNaN ) );", {0, 0, 0, 0}},
      {"safePM of infinity", "return safePM( vec4( probeInf, 0.0, 0.0, 1.0 ) );", {0, 0, 0, 0}},
      {"safePM of minus infinity", "return safePM( vec4( 0.1, 0.1, -probeInf, 1.0 ) );", {0, 0, 0, 0}},
      {"outPM", "return outPM( vec3( 2.0, 0.5, -1.0 ), 0.5 );", {0.5f, 0.25f, 0, 0.5f}},
      {"outPM clamps coverage", "return outPM( vec3( 0.4 ), 3.0 ) + outPM( vec3( 1.0 ), -1.0 );",
       {0.4f, 0.4f, 0.4f, 1}},
      {"over, opaque top", "return over( vec4( 0.1, 0.2, 0.3, 1.0 ), vec4( 0.9, 0.8, 0.7, 1.0 ) );",
       {0.1f, 0.2f, 0.3f, 1}},
      {"over, transparent top", "return over( vec4( 0.0 ), vec4( 0.9, 0.8, 0.7, 0.6 ) );", {0.9f, 0.8f, 0.7f, 0.6f}},
      {"over, half", "return over( vec4( 0.25, 0.0, 0.0, 0.5 ), vec4( 0.0, 0.5, 0.0, 1.0 ) );", {0.25f, 0.25f, 0, 1}},
  });
}

TEST_F(CommonLibraryGLTest, ColourFunctions) {
  // hex keeps only the low 24 bits, so in 0x01FF8040 the 0x01 is dropped and -1 reads as white.
  // grad4 is expected to place its four colours at 0, 1/3, 2/3 and 1, interpolate linearly between
  // them and clamp outside. So t 0.5 lies halfway between 0.2 and 0.3, and 1/6 lies halfway
  // between 0.1 and 0.2.
  ExpectCases({
      {"luma weights", "return vec4( luma( vec3( 1, 0, 0 ) ), luma( vec3( 0, 1, 0 ) ), luma( vec3( 0, 0, 1 ) ), luma( vec3( 1 ) ) );",
       {0.299f, 0.587f, 0.114f, 1}},
      {"hex channels", "return vec4( hex( 0x123456 ), 0.0 );", {0x12 / 255.f, 0x34 / 255.f, 0x56 / 255.f, 0}},
      {"hex ignores higher bits", "return vec4( hex( 0x01FF8040 ), 0.0 );", {1, 128 / 255.f, 64 / 255.f, 0}},
      {"hex of -1", "return vec4( hex( -1 ), 0.0 );", {1, 1, 1, 0}},
      {"grad4 ends", "return vec4( grad4( -1.0, vec3( 0.1 ), vec3( 0.2 ), vec3( 0.3 ), vec3( 0.4 ) ).x,"
                     " grad4( 0.0, vec3( 0.1 ), vec3( 0.2 ), vec3( 0.3 ), vec3( 0.4 ) ).x,"
                     " grad4( 1.0, vec3( 0.1 ), vec3( 0.2 ), vec3( 0.3 ), vec3( 0.4 ) ).x,"
                     " grad4( 7.0, vec3( 0.1 ), vec3( 0.2 ), vec3( 0.3 ), vec3( 0.4 ) ).x );",
       {0.1f, 0.1f, 0.4f, 0.4f}},
      {"grad4 stops", "return vec4( grad4( 1.0 / 3.0, vec3( 0.1 ), vec3( 0.2 ), vec3( 0.3 ), vec3( 0.4 ) ).x,"
                      " grad4( 0.5, vec3( 0.1 ), vec3( 0.2 ), vec3( 0.3 ), vec3( 0.4 ) ).x,"
                      " grad4( 5.0 / 6.0, vec3( 0.1 ), vec3( 0.2 ), vec3( 0.3 ), vec3( 0.4 ) ).x,"
                      " grad4( 1.0 / 6.0, vec3( 0.1 ), vec3( 0.2 ), vec3( 0.3 ), vec3( 0.4 ) ).x );",
       {0.2f, 0.25f, 0.35f, 0.15f}, 1e-5f},
      {"constants", "return vec4( PI, TAU, 0.0, 0.0 );", {3.14159265359f, 6.28318530718f, 0, 0}},
  });
}

TEST_F(CommonLibraryGLTest, Coordinates) {
  // With a 16 × 8 resolution, ASPECT is 16 / 8 = 2 and PX is 1 / 8 = 0.125. toP scales x by the
  // aspect, so (0.5, 0.25) becomes (1, 0.25), and toUV undoes it.
  auto wide = [](LibraryProbe& p) { p.Set("resolution", 16.0f, 8.0f); };
  ExpectCases(
      {
          {"aspect, pixel, toP", "return vec4( ASPECT(), PX(), toP( vec2( 0.5, 0.25 ) ) );", {2, 0.125f, 1, 0.25f}},
          {"toUV, rot2 turns counter-clockwise",
           "return vec4( toUV( vec2( 1.0, 0.25 ) ), rot2( PI / 2.0 ) * vec2( 1.0, 0.0 ) );", {0.5f, 0.25f, 0, 1}},
      },
      wide);
  // With a height of 0, the expected ASPECT 5 and PX 1 are what a height of 1 would give, so
  // neither value divides by zero.
  auto flat = [](LibraryProbe& p) { p.Set("resolution", 5.0f, 0.0f); };
  ExpectCases({{"zero height is guarded", "return vec4( ASPECT(), PX(), 0.0, 0.0 );", {5, 1, 0, 0}}}, flat);
}

// Reference hashes in float arithmetic, as written in the library.
float Fract(float x) { return x - std::floor(x); }
struct Vec3 {
  float x, y, z;
};
// Adds one scalar to all three components. The reference hashes use it for the step that adds a
// dot-product term to p3.
Vec3 Mix3(Vec3 p3, float d) { return {p3.x + d, p3.y + d, p3.z + d}; }
float Hash11(float p) {
  p = Fract(p * 0.1031f);
  p *= p + 33.33f;
  p *= p + p;
  return Fract(p);
}
// The third component repeats x, so this mirrors a p3 built from x, y and x again.
float Hash21(float x, float y) {
  Vec3 p3{Fract(x * 0.1031f), Fract(y * 0.1031f), Fract(x * 0.1031f)};
  p3 = Mix3(p3, p3.x * (p3.y + 33.33f) + p3.y * (p3.z + 33.33f) + p3.z * (p3.x + 33.33f));
  return Fract((p3.x + p3.y) * p3.z);
}
// Both hashes start from the same scrambled point and differ only in the order of the dot term.
// The result is packed as an RGBA so it can be the expected value of a case directly.
RGBA Hash22And32(float x, float y) {  // hash22.xy, hash32.xy
  Vec3 a{Fract(x * 0.1031f), Fract(y * 0.1030f), Fract(x * 0.0973f)};
  Vec3 p = Mix3(a, a.x * (a.y + 33.33f) + a.y * (a.z + 33.33f) + a.z * (a.x + 33.33f));  // yzx
  Vec3 q = Mix3(a, a.x * (a.y + 33.33f) + a.y * (a.x + 33.33f) + a.z * (a.z + 33.33f));  // yxz
  return {Fract((p.x + p.y) * p.z), Fract((p.x + p.z) * p.y), Fract((q.x + q.y) * q.z), Fract((q.x + q.z) * q.y)};
}

TEST_F(CommonLibraryGLTest, HashesMatchTheirFormulas) {
  // The points include negative and fractional coordinates, so the fract of negative products is
  // exercised too.
  const float points[][2] = {{1, 2}, {3.5f, -0.25f}, {0.75f, 4.125f}, {-2, 1.5f}};
  std::vector<kivtest::ExpectedCase> cases;
  for (const auto& p : points) {
    const std::string at = "vec2( " + std::to_string(p[0]) + ", " + std::to_string(p[1]) + " )";
    // The expected value starts empty and is filled in at the push_back's entry once hash32.z is
    // computed. A tolerance of 2e-3 allows for GPU and CPU float rounding, which fract of large
    // products magnifies.
    cases.push_back({"hash11, hash21, hash32.z at " + at,
                     "vec2 p = " + at + "; return vec4( hash11( p.x ), hash21( p ), hash32( p ).z, 0.0 );", {}, 2e-3f});
    const float h11 = Hash11(p[0]), h21 = Hash21(p[0], p[1]);
    // hash32.z = fract((p3.y + p3.z) * p3.x) with the yxz dot.
    Vec3 a{Fract(p[0] * 0.1031f), Fract(p[1] * 0.1030f), Fract(p[0] * 0.0973f)};
    // This is the same q as in Hash22And32. It is rebuilt here because that helper returns only
    // .xy of hash32.
    Vec3 q = Mix3(a, a.x * (a.y + 33.33f) + a.y * (a.x + 33.33f) + a.z * (a.z + 33.33f));
    cases.back().expected = {h11, h21, Fract((q.y + q.z) * q.x), 0};
    cases.push_back({"hash22, hash32.xy at " + at, "vec2 p = " + at + "; return vec4( hash22( p ), hash32( p ).xy );",
                     Hash22And32(p[0], p[1]), 2e-3f});
  }
  ExpectCases(cases);
}

struct Stats {
  // min and max start beyond any hash or noise value, so the first texel replaces both.
  float min = 1e30f, max = -1e30f, mean = 0;
};
// The mean divides by the texel count, so the vector must not be empty. Every caller here passes a
// 64 × 36 grid.
Stats Measure(const std::vector<RGBA>& texels, int component) {
  Stats s;
  for (const RGBA& t : texels) {
    s.min = std::min(s.min, t[component]);
    s.max = std::max(s.max, t[component]);
    s.mean += t[component];
  }
  s.mean /= static_cast<float>(texels.size());
  return s;
}

TEST_F(CommonLibraryGLTest, HashesStayWithinZeroToOne) {
  const char* grids[] = {
      "vec4( hash11( p.x + p.y * 64.0 ), hash21( p ), hash22( p ) )",
      "vec4( hash32( p ), hash21( p * 1000.0 ) )",
  };
  for (const char* grid : grids) {
    // Subtracting (32, 18) centres the grid on zero, and scaling by 7.31 spreads the 2304 cells
    // over negative and non-integer inputs. The second grid's p × 1000 tests large arguments.
    LibraryProbe rangeProbe(
        kivtest::GridBody(std::string("f( ( cell - vec2( 32.0, 18.0 ) ) * 7.31 )"),
                          std::string("vec4 f( vec2 p ) { return ") + grid + "; }"));
    ASSERT_TRUE(rangeProbe.valid()) << rangeProbe.log();
    const std::vector<RGBA> texels = rangeProbe.Draw(64, 36);
    for (int c = 0; c < 4; ++c) {
      const Stats s = Measure(texels, c);
      EXPECT_GE(s.min, 0.0f) << grid << " component " << c;
      EXPECT_LE(s.max, 1.0f) << grid << " component " << c;
      // Requiring values below 0.05 and above 0.95, with a mean near 0.5, checks that a hash uses
      // its whole range rather than just staying inside it.
      EXPECT_LT(s.min, 0.05f) << grid << " component " << c;  // spread over the whole range
      EXPECT_GT(s.max, 0.95f) << grid << " component " << c;
      EXPECT_NEAR(s.mean, 0.5f, 0.05f) << grid << " component " << c;
    }
  }
}

TEST_F(CommonLibraryGLTest, ValueNoiseLattice) {
  // These differences hold for any fade curve that is 0 at the lattice, 1 at the next point and
  // 0.5 at the midpoint. So they check the lattice and the mixing, not the exact curve.
  ExpectCases({
      {"vnoise takes the hash at lattice points and mixes between them",
       "return vec4( vnoise( vec2( 3.0, 5.0 ) ) - hash21( vec2( 3.0, 5.0 ) ),"
       " vnoise( vec2( 3.5, 5.0 ) ) - 0.5 * ( hash21( vec2( 3.0, 5.0 ) ) + hash21( vec2( 4.0, 5.0 ) ) ),"
       " vnoise( vec2( 3.0, 5.5 ) ) - 0.5 * ( hash21( vec2( 3.0, 5.0 ) ) + hash21( vec2( 3.0, 6.0 ) ) ),"
       " vnoise( vec2( 4.5, 6.5 ) ) - 0.25 * ( hash21( vec2( 4.0, 6.0 ) ) + hash21( vec2( 5.0, 6.0 ) )"
       " + hash21( vec2( 4.0, 7.0 ) ) + hash21( vec2( 5.0, 7.0 ) ) ) );",
       {0, 0, 0, 0}, 1e-5f},
  });
}

TEST_F(CommonLibraryGLTest, FractalSumsRanges) {
  LibraryProbe probe(kivtest::GridBody(
      "vec4( fbm2( cell * 0.37 - 10.0 ), fbm3( vec3( cell * 0.23, 1.7 ) ), snoise( vec3( cell * 0.31, -4.2 ) ),"
      " vnoise( cell * 0.53 ) )"));
  ASSERT_TRUE(probe.valid()) << probe.log();
  const std::vector<RGBA> texels = probe.Draw(64, 36);
  const Stats fbm2 = Measure(texels, 0), fbm3 = Measure(texels, 1), simplex = Measure(texels, 2),
              value = Measure(texels, 3);
  EXPECT_GE(fbm2.min, 0.0f);
  EXPECT_LE(fbm2.max, 1.0f);
  EXPECT_GT(fbm2.max - fbm2.min, 0.3f);
  EXPECT_GE(value.min, 0.0f);
  EXPECT_LE(value.max, 1.0f);
  EXPECT_GE(fbm3.min, 0.0f);
  EXPECT_LE(fbm3.max, 1.0f);
  EXPECT_NEAR(fbm3.mean, 0.5f, 0.06f);  // centred on 0.5
  EXPECT_GT(fbm3.max - fbm3.min, 0.2f);
  EXPECT_GE(simplex.min, -1.05f);
  EXPECT_LE(simplex.max, 1.05f);
  EXPECT_NEAR(simplex.mean, 0.0f, 0.1f);
  EXPECT_GT(simplex.max, 0.4f);
  EXPECT_LT(simplex.min, -0.4f);
}

// Input texels, premultiplied, 2 × 2 from the bottom left: transparent, a
// half-covered grey of straight 0.6, a bright colour at zero alpha and an
// opaque dark grey.
const std::vector<float> kInput = {0, 0, 0, 0, 0.3f, 0.3f, 0.3f, 0.5f, 1, 1, 1, 0, 0.05f, 0.05f, 0.05f, 1};

TEST_F(CommonLibraryGLTest, SourceAccess) {
  BoundTextures textures;
  // Unit 0 holds the input. uv (0.25, 0.25) reads the transparent texel. srcRGB divides out alpha,
  // so 0.3 / 0.5 gives 0.6. Positions outside 0..1 clamp to the bottom-left and bottom-right
  // texels, so the sum is just the grey.
  textures.Add(0, 2, 2, kInput);
  ExpectCases({
      {"srcRGB of a transparent texel is black", "return vec4( srcRGB( vec2( 0.25 ) ), srcPM( vec2( 0.25 ) ).a );",
       {0, 0, 0, 0}},
      {"srcRGB un-premultiplies", "return vec4( srcRGB( vec2( 0.75, 0.25 ) ), 0.0 );", {0.6f, 0.6f, 0.6f, 0}},
      {"srcPM clamps positions", "return srcPM( vec2( -3.0, 0.2 ) ) + srcPM( vec2( 7.0, 0.1 ) );",
       {0.3f, 0.3f, 0.3f, 0.5f}},
  });
  // With maxUV x at 0.5, a read at x 0.9 is expected to give the transparent left column, not the
  // grey on the right.
  auto halfWidth = [](LibraryProbe& p) { p.Set("maxUV", 0.5f, 1.0f); };
  ExpectCases({{"srcPM reads the visible part only", "return srcPM( vec2( 0.9, 0.25 ) );", {0, 0, 0, 0}}}, halfWidth);
}

TEST_F(CommonLibraryGLTest, MaskAtInTheThreeModes) {
  BoundTextures textures;
  textures.Add(0, 2, 2, kInput);
  // One probe with four reads in kInput's order: transparent, grey, bright at zero alpha, then
  // dark.
  LibraryProbe probe(kivtest::CaseBody({"return vec4( maskAt( vec2( 0.25, 0.25 ) ), maskAt( vec2( 0.75, 0.25 ) ),"
                                        " maskAt( vec2( 0.25, 0.75 ) ), maskAt( vec2( 0.75, 0.75 ) ) );"}));
  ASSERT_TRUE(probe.valid()) << probe.log();
  struct Case {
    const char* what;
    float scope, maskSource, lumaKey;
    RGBA expected;  // transparent, grey 0.6 at alpha 0.5, bright at alpha 0, opaque dark
  };
  // Scope 0 gives the full frame, 1 everywhere. Otherwise Mask_Source rounds to an index: 0 and
  // 0.4 select alpha, while 0.6 and 1 select the luma key. With the key at 0.12, only the grey
  // (straight 0.6) passes. At a key of 0.6, the grey gives 0.5. At a key of 0, the dark grey
  // passes too. The bright texel at zero alpha reads 0 under both alpha and key.
  const Case cases[] = {
      {"full frame", 0, 1, 0.12f, {1, 1, 1, 1}},
      {"full frame ignores alpha", 0.4f, 0, 0.12f, {1, 1, 1, 1}},
      {"alpha", 1, 0, 0.12f, {0, 0.5f, 0, 1}},
      {"alpha, index rounds down", 1, 0.4f, 0.12f, {0, 0.5f, 0, 1}},
      {"luma key", 1, 1, 0.12f, {0, 1, 0, 0}},
      {"luma key, index rounds up", 1, 0.6f, 0.12f, {0, 1, 0, 0}},
      {"luma key at the threshold", 1, 1, 0.6f, {0, 0.5f, 0, 0}},
      {"luma key below the dark grey", 1, 1, 0.0f, {0, 1, 0, 1}},
  };
  // The program is compiled once and reused. Each row of the table rewrites the three uniforms
  // before its own one-case draw.
  for (const Case& c : cases) {
    probe.Set("Scope", c.scope);
    probe.Set("Mask_Source", c.maskSource);
    probe.Set("Luma_Key", c.lumaKey);
    const RGBA got = probe.Cases(1)[0];
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.expected[k], 1e-4f) << c.what << ", texel " << k;
  }
}

TEST_F(CommonLibraryGLTest, EchoStateAndPreAccess) {
  BoundTextures textures;
  // Echo units 9 to 12 hold red 0.1 to 0.4. The state and pre textures hold their own (x, y) per
  // texel and use linear filtering, so the Cell reads can be told apart from the filtered At
  // reads.
  for (int i = 0; i < 4; ++i) textures.Add(9 + i, 1, 1, Fill(1, 1, {0.1f * (i + 1), 0, 0, 1}));
  std::vector<float> state, pre;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) state.insert(state.end(), {float(x), float(y), 0, 1});
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) pre.insert(pre.end(), {float(x), float(y), 10, 1});
  textures.Add(8, 4, 2, state, GL_LINEAR);
  textures.Add(4, 3, 3, pre, GL_LINEAR);
  auto units = [](LibraryProbe& p) {
    for (int i = 0; i < 4; ++i) p.SetInt(("echoTex" + std::to_string(i)).c_str(), 9 + i);
    p.SetInt("stateTex", 8);
    p.SetInt("preTex", 4);
  };
  // Index 7 and -1 are held in variables so the index is not a constant, and any such index is
  // expected to read the oldest echo (0.4). stateCell picks the unfiltered texel: (0.99, 0.49) is
  // cell (3, 0), and (-5, 7) clamps to (0, 1). stateAt at (0.25, 0.5) lands between texel centres
  // and gives 0.5 in both x and y. preAt at (1/3, 0.5) gives x 0.5 and y exactly row 1.
  ExpectCases(
      {
          {"echoAt 0..3", "return vec4( echoAt( 0, vec2( 0.5 ) ).r, echoAt( 1, vec2( 0.5 ) ).r,"
                          " echoAt( 2, vec2( 0.5 ) ).r, echoAt( 3, vec2( 0.5 ) ).r );",
           {0.1f, 0.2f, 0.3f, 0.4f}},
          {"echoAt, any other index is the oldest",
           "int a = 7; int b = -1; return vec4( echoAt( a, vec2( 0.5 ) ).r, echoAt( b, vec2( 0.5 ) ).r, 0.0, 0.0 );",
           {0.4f, 0.4f, 0, 0}},
          {"stateCell at (1, 1) is the last texel", "return stateCell( vec2( 1.0 ) );", {3, 1, 0, 1}},
          {"stateCell at (0, 0)", "return stateCell( vec2( 0.0 ) );", {0, 0, 0, 1}},
          {"stateCell inside the cell, unfiltered", "return stateCell( vec2( 0.99, 0.49 ) );", {3, 0, 0, 1}},
          {"stateCell outside", "return stateCell( vec2( -5.0, 7.0 ) );", {0, 1, 0, 1}},
          {"stateAt filters", "return stateAt( vec2( 0.25, 0.5 ) );", {0.5f, 0.5f, 0, 1}},
          {"preCell at (1, 1)", "return preCell( vec2( 1.0 ) );", {2, 2, 10, 1}},
          {"preCell in the middle cell", "return preCell( vec2( 0.34, 0.66 ) );", {1, 1, 10, 1}},
          {"preAt filters", "return preAt( vec2( 1.0 / 3.0, 0.5 ) );", {0.5f, 1, 10, 1}},
      },
      units);
}

TEST_F(CommonLibraryGLTest, FieldMotionAndPhysicsAccess) {
  BoundTextures textures;
  // Each field is a single texel, so any position, even (3, -1), is expected to read that texel.
  // bodyVel and inertiaD split physField into its xy and zw halves.
  textures.Add(1, 1, 1, Fill(1, 1, {0.1f, 0.2f, 0.3f, 0.4f}));
  textures.Add(3, 1, 1, Fill(1, 1, {0.5f, 0.6f, 0.7f, 0.8f}));
  textures.Add(5, 1, 1, Fill(1, 1, {0.01f, -0.02f, 0.03f, -0.04f}));
  auto units = [](LibraryProbe& p) {
    p.SetInt("maskField", 1);
    p.SetInt("motionField", 3);
    p.SetInt("physField", 5);
  };
  ExpectCases(
      {
          {"field", "return field( vec2( 3.0, -1.0 ) );", {0.1f, 0.2f, 0.3f, 0.4f}},
          {"motionAt", "return motionAt( vec2( 0.5 ) );", {0.5f, 0.6f, 0.7f, 0.8f}},
          {"bodyVel and inertiaD", "return vec4( bodyVel( vec2( 0.5 ) ), inertiaD( vec2( 0.5 ) ) );",
           {0.01f, -0.02f, 0.03f, -0.04f}},
      },
      units);
}

TEST_F(CommonLibraryGLTest, FieldGradientPerChannel) {
  // r falls and b rises along x, a rises along y: exact at texel centres.
  std::vector<float> field;
  // The channels are exact linear ramps sampled at texel centres, so linear filtering reproduces
  // them and the gradient is exact. r falls by 1 per uv, b rises by 1, and a rises by 1 along y.
  // The 1/8 fieldTexel that LibraryProbe sets matches this 8 × 8 texture.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const float u = (x + 0.5f) / 8, v = (y + 0.5f) / 8;
      field.insert(field.end(), {1 - u, 0.5f, u, v});
    }
  BoundTextures textures;
  textures.Add(1, 8, 8, field, GL_LINEAR);
  auto units = [](LibraryProbe& p) { p.SetInt("maskField", 1); };
  ExpectCases(
      {
          {"mask and soft", "return vec4( fieldGrad( vec2( 0.5 ), 0 ), fieldGrad( vec2( 0.5 ), 1 ) );", {-1, 0, 0, 0},
           1e-3f},
          {"wide and luma", "return vec4( fieldGrad( vec2( 0.5 ), 2 ), fieldGrad( vec2( 0.5 ), 3 ) );", {1, 0, 0, 1},
           1e-3f},
      },
      units);
}

}  // namespace
