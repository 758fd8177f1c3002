// Assembled effect programs on a real context: they compile with every
// switch, the wrapper main displaces, relieves and reveals as it should, the
// pre and state mains clamp, and broken entry points fail to compile.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GLTest.h"
#include "LibraryProbe.h"
#include "SdkFragment.h"
#include "framework/gl/ProgramAssembly.h"

namespace {

using kivfx::AssemblyFlags;
using kivtest::BoundTextures;
using kivtest::Fill;
using kivtest::GLTest;
using kivtest::ProbeProgram;
using kivtest::RGBA;

// A body shaped like the scan effect's: its own helpers, a main reading the
// source, the field and the volume shading, smoothstep through the rewrite.
const char kScanLikeBody[] = R"(
// scan-like helper library
vec3 tintRow( vec3 c, float row ) { return c * ( 0.8 + 0.2 * hash21( vec2( row, 1.0 ) ) ); }
void main()
{
    vec2 uv = i_uv / maxUV;
    vec4 s4 = srcPM( uv );
    vec3 s = s4.a > 1e-4 ? s4.rgb / s4.a : vec3( 0.0 );
    float infl = field( uv ).b;
    for( int i = 0; i < 6; ++i )
    {
        float a = TAU * float( i ) / 6.0;
        infl = max( infl, 0.8 * field( uv + vec2( cos( a ) / ASPECT(), sin( a ) ) * Reach * 0.15 ).b );
    }
    float bar = smoothstep( 0.05, 0.3, infl ) * step( 0.5, hash21( vec2( floor( uv.y * 40.0 ), 3.0 ) ) );
    vec3 col = mix( s * Keep, tintRow( vec3( 1.0, 0.2, 0.8 ), floor( uv.y * 40.0 ) ), bar );
    col = mix( s, clamp( vol3D( clamp( col, 0.0, 1.0 ), uv, Volume_3D ), 0.0, 1.0 ), Mix );
    float al = max( s4.a, 0.9 * bar );
    fragColor = safePM( vec4( col * al, al ) );
}
)";

// The scan effect's parameter list, with the framework parameters that the
// switches add or leave out.
std::vector<std::string> Parameters(const AssemblyFlags& flags) {
  // The seven scan parameters always come first; the framework names follow, shaped by the
  // switches.
  std::vector<std::string> names = {"Hue", "Amount", "Reach", "Rate", "Keep", "Volume_3D", "Mix"};
  // The motion reveal switch adds four parameters and the 3D switch adds Studio_3D. The ten
  // framework names on the next lines are added under every combination.
  if (flags.motionReveal) names.insert(names.end(), {"Motion_Mode", "Motion", "Motion_Sens", "Motion_Decay"});
  if (flags.make3D) names.push_back("Studio_3D");
  names.insert(names.end(), {"Debris", "Collide", "Ground", "Material", "Edge_Smooth", "Inertia", "Scope",
                             "Mask_Source", "Luma_Key", "Render_Scale"});
  return names;
}

// Fills the four assembly switches in this order: generic inertia, 3D, motion reveal, brand.
AssemblyFlags Flags(bool inertia, bool make3D, bool reveal, bool brand) {
  AssemblyFlags flags;
  flags.genericInertia = inertia;
  flags.make3D = make3D;
  flags.motionReveal = reveal;
  flags.brand = brand;
  return flags;
}

// Assembles the body under the flags, then passes the result and the matching parameter list to
// CompleteFragment, so the text compiled here matches what the switches expect.
std::string MainProgram(const std::string& body, const AssemblyFlags& flags) {
  return kivtest::CompleteFragment(kivfx::AssembleMainProgram(body, flags), Parameters(flags));
}

class AssembledProgramGLTest : public GLTest {};

// Seven combinations: all four switches off, each switch on alone, the first three on, and all
// four on.
TEST_F(AssembledProgramGLTest, MainProgramCompilesWithEverySwitch) {
  const AssemblyFlags cases[] = {
      Flags(true, true, true, false),  Flags(false, false, false, false), Flags(true, true, true, true),
      Flags(true, false, false, false), Flags(false, true, false, false), Flags(false, false, true, false),
      Flags(false, false, false, true),
  };
  for (const AssemblyFlags& flags : cases) {
    ProbeProgram program(kivtest::kProbeEffectVS, MainProgram(kScanLikeBody, flags));
    // On failure the define block for these flags is printed with the compile log, to show which
    // combination broke.
    EXPECT_TRUE(program.valid()) << kivfx::DefineBlock(flags) << "\n" << program.log();
  }
}

// Each broken body differs from `plain` only in how main is written: a space inside the
// parentheses, two spaces before main, or a comment naming `void main()` above the real one. Each
// of these must fail, while the exact spelling at the end must compile.
TEST_F(AssembledProgramGLTest, BrokenEntryPointsFailToCompile) {
  const AssemblyFlags flags = Flags(true, true, true, false);
  const char* cases[] = {
      "void main( ) { fragColor = srcPM( i_uv / maxUV ); }",
      "void  main() { fragColor = srcPM( i_uv / maxUV ); }",
      "// void main() comes below\nvoid main() { fragColor = srcPM( i_uv / maxUV ); }",
  };
  for (const char* body : cases) {
    ProbeProgram program(kivtest::kProbeEffectVS, MainProgram(body, flags));
    EXPECT_FALSE(program.valid()) << body;
  }
  ProbeProgram plain(kivtest::kProbeEffectVS, MainProgram("void main() { fragColor = srcPM( i_uv / maxUV ); }", flags));
  EXPECT_TRUE(plain.valid()) << plain.log();
}

// Draws an assembled main program over a 32 × 32 input whose red rises along
// x and green along y, with the pipeline's units bound.
class WrapperMainGLTest : public GLTest {
 protected:
  static constexpr int kSize = 32;

  // The input's red and green equal the texel-centre coordinates (x + 0.5) / 32 and (y + 0.5) /
  // 32. A sampled colour therefore reads back as the uv it was taken from, and a displacement
  // shows up directly in red and green.
  void SetUp() override {
    GLTest::SetUp();
    std::vector<float> input;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) input.insert(input.end(), {(x + 0.5f) / kSize, (y + 0.5f) / kSize, 0, 1});
    textures_.Add(0, kSize, kSize, input, GL_LINEAR);
    // Unit 1 gets a flat 4 × 4 mask field, matching the fieldTexel of 0.25 set in Build.
    textures_.Add(1, 4, 4, Fill(4, 4, {1, 1, 1, 0.5f}));  // flat field, all person
  }

  // Builds with all four switches on. An invalid program is returned untouched so the caller can
  // assert and print its log. With maxUV (1, 1), i_uv / maxUV is the plain uv. The sampler units
  // here must match the units textures are added to in SetUp and in the tests. Feature strengths
  // start at zero and Mix and Motion at one, so each test only switches on what it checks.
  std::unique_ptr<ProbeProgram> Build(const std::string& body) {
    auto program = std::make_unique<ProbeProgram>(kivtest::kProbeEffectVS, MainProgram(body, Flags(true, true, true, true)));
    if (!program->valid()) return program;
    const GLuint id = program->id();
    glProgramUniform2f(id, program->uniform("maxUV"), 1, 1);
    glProgramUniform2f(id, program->uniform("resolution"), kSize, kSize);
    glProgramUniform2f(id, program->uniform("fieldTexel"), 0.25f, 0.25f);
    const std::pair<const char*, int> units[] = {{"inputTexture", 0}, {"maskField", 1}, {"physField", 5},
                                                 {"revealField", 6},  {"inertiaField", 15}};
    for (const auto& unit : units) glProgramUniform1i(id, program->uniform(unit.first), unit.second);
    for (const char* name : {"Volume_3D", "Studio_3D", "Motion_Mode", "Inertia", "fxInertiaPre"})
      Set(*program, name, 0);
    Set(*program, "Mix", 1);
    Set(*program, "Motion", 1);
    return program;
  }
  static void Set(const ProbeProgram& program, const char* name, float value) {
    glProgramUniform1f(program.id(), program.uniform(name), value);
  }
  // The target is built inside a KeepUnit0 scope; unit 0 carries the input texture that the drawn
  // program samples.
  std::vector<float> Draw(const ProbeProgram& program) {
    std::unique_ptr<kivtest::ProbeTarget> target;
    {
      kivtest::KeepUnit0 keep;
      target = std::make_unique<kivtest::ProbeTarget>(kSize, kSize);
    }
    kivtest::DrawQuad(program, *target);
    return target->read();
  }

  BoundTextures textures_;
};

// The body samples at uv minus the displacement, so red reads u − shiftX and green reads v −
// shiftY. Worked cases: (0.03, −0.04) has length 0.05, and capping it to 0.02 scales it by 0.4 to
// (0.012, −0.016). Inertia 0.5 halves the capped 0.02 to 0.01. Inertia 2 doubles 0.01 to 0.02. A
// displacement of 0.001 lies below the gate's lower edge of 0.0015 and gives no shift.
TEST_F(WrapperMainGLTest, GenericInertiaDisplacesTheBody) {
  auto program = Build("void main() { fragColor = srcPM( i_uv / maxUV ); }");
  ASSERT_TRUE(program->valid()) << program->log();
  struct Case {
    const char* what;
    float inertia, pre;
    RGBA phys, low;  // physField (ba = displacement), inertiaField (rg)
    float shiftX, shiftY;  // expected uv displacement of the body
  };
  const float gated = 0.0035f * 0.60641f;  // smoothstep(0.0015, 0.005, 0.0035) = 0.60641
  const Case cases[] = {
      {"inertia off", 0, 0, {0, 0, 0.05f, 0}, {}, 0, 0},
      {"capped to 0.02", 1, 0, {0, 0, 0.05f, 0}, {}, 0.02f, 0},
      {"capped, then scaled by Inertia", 0.5f, 0, {0, 0, 0.05f, 0}, {}, 0.01f, 0},
      {"capped along its direction", 1, 0, {0, 0, 0.03f, -0.04f}, {}, 0.012f, -0.016f},
      {"under the cap, Inertia 2", 2, 0, {0, 0, 0.01f, 0}, {}, 0.02f, 0},
      {"negative", 1, 0, {0, 0, -0.01f, 0}, {}, -0.01f, 0},
      {"a body at rest shows no jitter", 1, 0, {0, 0, 0.001f, 0}, {}, 0, 0},
      {"partly gated", 1, 0, {0, 0, 0.0035f, 0}, {}, gated, 0},
      {"low-passed field instead of the taps", 1, 1, {0, 0, 0.05f, 0}, {0.01f, 0, 0, 1}, 0.01f, 0},
      {"low-passed field, negative", 1, 1, {0, 0, 0.05f, 0}, {-0.01f, 0.005f, 0, 1}, -0.01f, 0.005f},
  };
  for (const Case& c : cases) {
    BoundTextures fields;
    fields.Add(5, 2, 2, Fill(2, 2, c.phys));
    fields.Add(15, 2, 2, Fill(2, 2, c.low));
    Set(*program, "Inertia", c.inertia);
    // fxInertiaPre 1 makes the wrapper take the displacement from the low-passed inertiaField's
    // red and green instead of physField's blue and alpha.
    Set(*program, "fxInertiaPre", c.pre);
    const std::vector<float> out = Draw(*program);
    float worst = 0;
    // Three texels are skipped on each side, where a shifted sample near the border would no
    // longer lie on the input's linear ramp.
    for (int y = 3; y < kSize - 3; ++y)
      for (int x = 3; x < kSize - 3; ++x) {
        const float* texel = &out[(y * kSize + x) * 4];
        const float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;
        worst = std::max(worst, std::fabs(texel[0] - (u - c.shiftX)));
        worst = std::max(worst, std::fabs(texel[1] - (v - c.shiftY)));
      }
    EXPECT_LT(worst, 3e-4f) << c.what;
  }
}

// Each Studio_3D value is drawn, then compared with a draw at zero. At 0 and 0.001 the picture
// must be bit-identical, so the relief stays off up to a threshold; at 0.05 and 1 it must change
// by more than 1e-3.
TEST_F(WrapperMainGLTest, StudioReliefAboveItsThreshold) {
  auto program = Build("void main() { fragColor = srcPM( i_uv / maxUV ); }");
  ASSERT_TRUE(program->valid()) << program->log();
  struct Case {
    float studio;
    bool changes;
  };
  const Case cases[] = {{0, false}, {0.001f, false}, {0.05f, true}, {1, true}};
  for (const Case& c : cases) {
    Set(*program, "Studio_3D", c.studio);
    const std::vector<float> relief = Draw(*program);
    Set(*program, "Studio_3D", 0);
    const std::vector<float> plain = Draw(*program);
    float change = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
      ASSERT_TRUE(std::isfinite(relief[i]));
      change = std::max(change, std::fabs(relief[i] - plain[i]));
    }
    if (c.changes)
      EXPECT_GT(change, 1e-3f) << "Studio_3D " << c.studio;
    else
      EXPECT_EQ(change, 0.0f) << "Studio_3D " << c.studio;
  }
}

// The body paints pure red, so each output is a mix of red and the input ramp, weighted by
// effectShare. The table gives the expected share for each mix of motion mode, Motion strength and
// reveal value.
TEST_F(WrapperMainGLTest, MotionRevealShowsTheInputWhereNothingMoves) {
  auto program = Build("void main() { fragColor = vec4( 1.0, 0.0, 0.0, 1.0 ); }");
  ASSERT_TRUE(program->valid()) << program->log();
  struct Case {
    const char* what;
    float mode, motion, reveal;
    float effectShare;  // 1 = the body's red, 0 = the input
  };
  const Case cases[] = {
      {"no motion mode", 0, 1, 0, 1},          {"still", 1, 1, 0, 0},
      {"moving", 1, 1, 1, 1},                  {"half strength", 1, 0.5f, 0, 0.5f},
      {"strength at the threshold", 1, 0.001f, 0, 1}, {"half moving", 1, 1, 0.26f, 0.5f},
  };
  for (const Case& c : cases) {
    BoundTextures reveal;
    reveal.Add(6, 2, 2, Fill(2, 2, {c.reveal, 0, 0, 1}));
    Set(*program, "Motion_Mode", c.mode);
    Set(*program, "Motion", c.motion);
    const std::vector<float> out = Draw(*program);
    // Texel (20, 9) sits at u = 20.5/32 = 0.640625 and v = 9.5/32 = 0.296875. With a share of 0.5,
    // expected red is 0.5 + 0.5 × 0.640625 ≈ 0.8203 and green is 0.5 × 0.296875 ≈ 0.1484.
    const int x = 20, y = 9;
    const float* texel = &out[(y * kSize + x) * 4];
    const float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;
    EXPECT_NEAR(texel[0], c.effectShare + (1 - c.effectShare) * u, 2e-3f) << c.what;
    EXPECT_NEAR(texel[1], (1 - c.effectShare) * v, 2e-3f) << c.what;
    EXPECT_NEAR(texel[3], 1.0f, 1e-5f) << c.what;
  }
}

TEST_F(WrapperMainGLTest, RevealFieldIsReadLikeTheInputTexture) {
  auto program = Build("void main() { fragColor = vec4( 1.0, 0.0, 0.0, 1.0 ); }");
  ASSERT_TRUE(program->valid()) << program->log();
  // Only the bottom-left quarter moves; with maxUV 0.5 that quarter is the
  // whole visible picture.
  BoundTextures reveal;
  // Sixteen floats for a 2 × 2 field: only the first texel, in row 0 and column 0, has motion 1;
  // the other three are 0.
  reveal.Add(6, 2, 2, {1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
  Set(*program, "Motion_Mode", 1);
  glProgramUniform2f(program->id(), program->uniform("maxUV"), 0.5f, 0.5f);
  const std::vector<float> out = Draw(*program);
  // Every output texel must be the body's full red, which holds only if each reveal sample came
  // from the moving texel.
  for (int i = 0; i < kSize * kSize; ++i) ASSERT_NEAR(out[i * 4], 1.0f, 1e-5f) << "texel " << i;
}

// A body with pre and state functions that reaches every library function.
const char kEverythingBody[] = R"(
vec4 everything( vec2 p )
{
    vec4 a = motionAt( p ) + vec4( bodyVel( p ), inertiaD( p ) ) + echoAt( 2, p ) + stateAt( p ) + stateCell( p )
           + preAt( p ) + preCell( p ) + field( p ) + srcPM( p ) + vec4( srcRGB( p ), maskAt( p ) );
    a.xy += toUV( toP( p ) ) * ASPECT() * PX() + rot2( PI ) * p;
    a.x += hash11( p.x ) + hash21( p ) + hash22( p ).x + hash32( p ).y + vnoise( p ) + snoise( vec3( p, TAU ) )
         + fbm2( p ) + fbm3( vec3( p, 1.0 ) ) + luma( a.rgb );
    a.rgb += grad4( p.x, vec3( 0.0 ), vec3( 1.0 ), vec3( 0.5 ), hex( 0xFF8000 ) );
    a = outPM( a.rgb, a.a ) + safePM( a ) + over( a, a );
    a.xy += fieldGrad( p, 2 ) + bodyVelP( p ) + inertiaP( p );
    a.rgb += vol3D( a.rgb, p, 0.5 ) + vol3DPM( a, p, 0.5 ).rgb;
    a += rimTube3( p, 0.5, vec3( 0.1 ), vec3( 0.9 ), vec3( 1.0 ), 0.5, 0.2, 0.3 ) + make3DPM( a, p, 0.5, 0.5, 0.5 );
    vec3 col = a.rgb;
    float al = a.a;
    hudOver( col, al, vec4( 0.1 ) );
    a += vec4( col, al );
    a.x += brandW( 0 ) + brandInk( 0, p ) + brandText( 0, p, vec2( 0.0 ), 1.0 ) + brandL( 0, p, vec2( 0.0 ), 1.0 )
         + brandR( 0, p, vec2( 0.0 ), 1.0 ) + brandC( 0, p, vec2( 0.0 ), 1.0 ) + brandLB( 0, p, vec2( 0.0 ), 1.0, 0.5 )
         + brandRB( 0, p, vec2( 0.0 ), 1.0, 0.5 ) + brandLogoAsp() + brandLogoLod( 0.1 ) + brandLogoGap( 0.1 )
         + float( brandHasLogo() ) + float( brandWithText() );
    a += brandLogoPML( p, 0.0 ) + brandLogoPM( p ) + brandLogoAt( p, vec2( 0.0 ), 0.1 )
       + brandLogoBeside( p, vec2( 0.0 ), 0.1 ) + brandLogoAfter( p, vec2( 0.0 ), 0.1, 0.5 ) + brandScreen( a, p );
    a.x += pow( p.x, 2.0 ) + sqrt( p.y ) + log( p.x ) + log2( p.y ) + atan( p.y, p.x ) + atan( p.x )
         + normalize( p ).x + smoothstep( 0.0, 1.0, p.x ) + inversesqrt( p.y + 1.0 );
    a.y += beatClock + stateDt + float( stateIter ) + echoAge.x + float( echoCount ) + stateTexel.x + preTexel.y
         + fieldTexel.x + time;
    return a;
}
void main() { fragColor = safePM( everything( i_uv / maxUV ) ); }
vec4 fxPre( vec2 p ) { return everything( p ); }
vec4 fxState( vec2 p ) { return everything( p ); }
)";

// The generic inertia switch follows what BodyWantsGenericInertia reports for this body, since the
// body calls the inertia helpers. The same body then has to compile as the main, pre and state
// program.
TEST_F(AssembledProgramGLTest, EveryLibraryFunctionCompilesInAllThreePrograms) {
  const AssemblyFlags flags = Flags(kivfx::BodyWantsGenericInertia(kEverythingBody), true, true, false);
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"main", MainProgram(kEverythingBody, flags)},
      {"pre", kivtest::CompleteFragment(kivfx::AssemblePreProgram(kEverythingBody), Parameters(flags))},
      {"state", kivtest::CompleteFragment(kivfx::AssembleStateProgram(kEverythingBody), Parameters(flags))},
  };
  for (const Case& c : cases) {
    ProbeProgram program(kivtest::kProbeEffectVS, c.text);
    EXPECT_TRUE(program.valid()) << c.what << "\n" << program.log();
  }
}

// fxPre and fxState see their own macro and the undisplaced i_uv; their mains
// clamp what they return.
const char kMemoryBody[] = R"(
void main() { fragColor = vec4( 0.0 ); }
vec4 fxPre( vec2 p )
{
#if defined( FX_PRE ) && !defined( FX_STATE ) && !defined( FX_GENERIC_INERTIA )
    return vec4( -1e6, 1e6, p.x, i_uv.x );
#else
    return vec4( 7.0 );
#endif
}
vec4 fxState( vec2 p )
{
#if defined( FX_STATE ) && !defined( FX_PRE ) && !defined( FX_MAKE_3D )
    return vec4( -5.0, 1e6, p.y, i_uv.y );
#else
    return vec4( 7.0 );
#endif
}
)";

TEST_F(AssembledProgramGLTest, PreAndStateMainsClamp) {
  struct Case {
    const char* what;
    std::string text;
    float low, high;  // components 0 and 1
    int positionAxis;
  };
  // These programs are completed with the library's own parameter list rather than with
  // Parameters(flags).
  const std::vector<std::string> params = kivtest::kLibraryParameters;
  const Case cases[] = {
      {"pre", kivtest::CompleteFragment(kivfx::AssemblePreProgram(kMemoryBody), params), -65000, 65000, 0},
      {"state", kivtest::CompleteFragment(kivfx::AssembleStateProgram(kMemoryBody), params), 0, 65000, 1},
  };
  for (const Case& c : cases) {
    ProbeProgram program(kivtest::kProbeEffectVS, c.text);
    ASSERT_TRUE(program.valid()) << c.what << "\n" << program.log();
    glProgramUniform2f(program.id(), program.uniform("maxUV"), 0.5f, 0.5f);
    kivtest::ProbeTarget target(8, 8);
    kivtest::DrawQuad(program, target);
    const RGBA texel = target.at(5, 6);
    // At texel (5, 6) of the 8 × 8 target, p is 5.5/8 along x for pre and 6.5/8 along y for state.
    // With maxUV 0.5, i_uv is half of that.
    const float position = c.positionAxis == 0 ? 5.5f / 8 : 6.5f / 8;
    EXPECT_EQ(texel[0], c.low) << c.what;
    EXPECT_EQ(texel[1], c.high) << c.what;
    EXPECT_NEAR(texel[2], position, 1e-5f) << c.what << ": the visible-image position";
    EXPECT_NEAR(texel[3], position * 0.5f, 1e-5f) << c.what << ": i_uv is the input coordinate";
  }
}

// A body with only main cannot form a pre or state program, because those programs need fxPre or
// fxState.
TEST_F(AssembledProgramGLTest, MissingMemoryFunctionFailsToCompile) {
  const std::string body = "void main() { fragColor = vec4( 0.0 ); }";
  ProbeProgram pre(kivtest::kProbeEffectVS, kivtest::CompleteFragment(kivfx::AssemblePreProgram(body), kivtest::kLibraryParameters));
  EXPECT_FALSE(pre.valid());
  ProbeProgram state(kivtest::kProbeEffectVS,
                     kivtest::CompleteFragment(kivfx::AssembleStateProgram(body), kivtest::kLibraryParameters));
  EXPECT_FALSE(state.valid());
}

}  // namespace
