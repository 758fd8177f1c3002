// The guarded builtins at the edges of their domains, reached both directly
// and through the rewrite of the plain names; argument types they do not
// define must fail to compile.
#include <string>

#include "GLTest.h"
#include "LibraryProbe.h"
#include "SdkFragment.h"
#include "framework/gl/ProgramAssembly.h"
#include "shaderlib/ShaderLibrary.h"

namespace {

using kivtest::ExpectCases;
using kivtest::GLTest;

class SafeMathGLTest : public GLTest {};

// fxSmoothstep(0.2, 0.6, 0.3) has t = 0.25, and 3t² − 2t³ = 0.15625. With swapped edges (1, 0,
// 0.25), the expected value is mirrored: 1 − 0.15625 = 0.84375. Equal edges act as a hard step,
// with x at the edge counting as 1.
TEST_F(SafeMathGLTest, EdgeValues) {
  // The plain names sqrt, pow, log, atan, normalize and smoothstep are expected to give the same
  // guarded values as the fx calls, for example sqrt(-4) as 0. fxAtan(1e-21, -1e-21) is expected
  // to be 0 rather than the plain angle, so a pair that small counts as zero. A zero vec3
  // normalizes to (0, 0, 1), but a zero vec2 or vec4 stays zero.
  ExpectCases({
      {"sqrt of negatives is 0", "return vec4( fxSqrt( -4.0 ), sqrt( -4.0 ), fxSqrt( 9.0 ), sqrt( 0.0 ) );",
       {0, 0, 3, 0}},
      {"sqrt vectors", "return vec4( fxSqrt( vec2( -1.0, 4.0 ) ), fxSqrt( vec3( -9.0 ) ).z, fxSqrt( vec4( 0.25 ) ).w );",
       {0, 2, 0, 0.5f}},
      {"pow at zero", "return vec4( fxPow( 0.0, 0.0 ), pow( 0.0, 0.0 ), fxPow( -8.0, 2.0 ), fxPow( 2.0, 3.0 ) );",
       {1, 1, 0, 8}},
      {"pow vectors",
       "return vec4( fxPow( vec2( 0.0 ), vec2( 0.0 ) ).x, fxPow( vec3( -1.0, 2.0, 3.0 ), vec3( 0.5, 2.0, 2.0 ) ).yz,"
       " fxPow( vec4( 0.0 ), vec4( 0.0 ) ).w );",
       {1, 4, 9, 1}, 1e-4f},
      {"log at zero and below", "return vec4( fxLog( 0.0 ), log( -1.0 ), fxLog2( 0.0 ), log2( 8.0 ) );",
       {-69.07755f, -69.07755f, -99.65784f, 3}, 1e-3f},
      {"log vectors", "return vec4( fxLog( vec3( -1.0, 1.0, 2.718281828 ) ).yz, fxLog2( vec3( 0.0, 4.0, 0.5 ) ).yz );",
       {0, 1, 2, -1}, 1e-4f},
      {"atan", "return vec4( fxAtan( 0.0, 0.0 ), atan( 0.0, 0.0 ), fxAtan( 1.0, 0.0 ), atan( 1.0 ) );",
       {0, 0, 1.5707964f, 0.7853982f}, 1e-5f},
      {"atan of tiny values", "return vec4( fxAtan( 1e-21, -1e-21 ), fxAtan( -1e-21, 1e-21 ), fxAtan( 0.0, -1.0 ), 0.0 );",
       {0, 0, 3.1415927f, 0}, 1e-5f},
      {"normalize vec3 zero points at the viewer", "return vec4( fxNormalize( vec3( 0.0 ) ), 0.0 );", {0, 0, 1, 0}},
      {"normalize vec3", "return vec4( normalize( vec3( 3.0, 0.0, 4.0 ) ), 0.0 );", {0.6f, 0, 0.8f, 0}},
      {"normalize vec2 and vec4 zero", "return vec4( fxNormalize( vec2( 0.0 ) ), fxNormalize( vec4( 0.0 ) ).zw );",
       {0, 0, 0, 0}},
      {"normalize vec2 and vec4", "return vec4( normalize( vec2( 0.0, -2.0 ) ), normalize( vec4( 0.0, 0.0, 5.0, 0.0 ) ).zw );",
       {0, -1, 1, 0}},
      {"smoothstep with equal edges is a hard step",
       "return vec4( fxSmoothstep( 0.5, 0.5, 0.7 ), fxSmoothstep( 0.5, 0.5, 0.3 ), smoothstep( 0.5, 0.5, 0.5 ), 0.0 );",
       {1, 0, 1, 0}},
      {"smoothstep as the builtin, and mirrored",
       "return vec4( fxSmoothstep( 0.2, 0.6, 0.3 ), fxSmoothstep( 1.0, 0.0, 0.25 ), smoothstep( 0.0, 1.0, -1.0 ),"
       " smoothstep( 0.0, 1.0, 2.0 ) );",
       {0.15625f, 0.84375f, 0, 1}},
      {"smoothstep, scalar edges on vectors",
       "return vec4( fxSmoothstep( 0.0, 1.0, vec2( 0.5, 2.0 ) ), fxSmoothstep( 0.5, 0.5, vec3( 0.4, 0.6, 0.5 ) ).xy );",
       {0.5f, 1, 0, 1}},
      {"smoothstep, vector edges",
       "return fxSmoothstep( vec4( 0.0, 0.0, 0.0, 1.0 ), vec4( 1.0, 0.0, 2.0, 0.0 ), vec4( 0.5, 0.1, 1.0, 0.25 ) );",
       {0.5f, 1, 0.5f, 0.84375f}},
      {"smoothstep vec2 and vec3 edges",
       "return vec4( fxSmoothstep( vec2( 0.0 ), vec2( 1.0, 0.0 ), vec2( 0.5, -0.1 ) ),"
       " fxSmoothstep( vec3( 0.0 ), vec3( 1.0 ), vec3( 0.0, 0.0, 1.0 ) ).yz );",
       {0.5f, 0, 0, 1}},
  });
}

// A body snippet that is valid GLSL with the plain builtins but has no
// guarded overload: it must compile unchanged and fail once rewritten.
TEST_F(SafeMathGLTest, TypesWithoutAGuardedFormFailAfterTheRewrite) {
  // Both library texts are built from their explicit sizes, not read as C strings.
  const std::string library(kShaderLibrary, kShaderLibrarySize);
  const std::string safeMath(kSafeMathLibrary, kSafeMathLibrarySize);
  const char* snippets[] = {
      "float probe( float x ) { return normalize( x ); }",
      "vec2 probe( vec2 v ) { return log( v ); }",
      "vec2 probe( vec2 v ) { return log2( v ); }",
      "vec2 probe( vec2 v ) { return atan( v ); }",
  };
  for (const char* snippet : snippets) {
    const std::string body = std::string("\n") + snippet + "\nvoid main() { fragColor = vec4( 0.0 ); }\n";
    // Only the library text goes through SafeMathRewrite here. The snippet keeps its plain
    // builtin, which GLSL accepts for these types: normalize of a float, and log, log2 and
    // one-argument atan of a vec2.
    const std::string plain =
        kivtest::CompleteFragment(safeMath + kivfx::SafeMathRewrite(library) + body, kivtest::kLibraryParameters);
    kivtest::ProbeProgram unchanged(kivtest::kProbeEffectVS, plain);
    EXPECT_TRUE(unchanged.valid()) << snippet << "\n" << unchanged.log();
    // This is built through LibraryProbeFragment, where the snippet is expected to be rewritten.
    // With no guarded overload for its argument type, it must not compile.
    kivtest::ProbeProgram rewritten(kivtest::kProbeEffectVS, kivtest::LibraryProbeFragment(body));
    EXPECT_FALSE(rewritten.valid()) << snippet;
  }
}

}  // namespace
