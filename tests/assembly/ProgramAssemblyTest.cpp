// The text rules of program assembly: entry point, coordinate, inertia
// detection, the fixed texts and the order in which the pieces are joined.
#include <gtest/gtest.h>

#include <string>

#include "framework/gl/ProgramAssembly.h"
#include "shaderlib/ShaderLibrary.h"

namespace {

using namespace kivfx;

// Built with the explicit sizes so that each string holds the whole embedded text rather than
// stopping at a terminating zero.
const std::string kLibrary(kShaderLibrary, kShaderLibrarySize);
const std::string kSafeMath(kSafeMathLibrary, kSafeMathLibrarySize);

// The body as it appears in the main program, between the library and the
// wrapper main.
std::string BodyPartOfMain(const std::string& body) {
  const std::string main = AssembleMainProgram(body, AssemblyFlags{});
  // With default flags everything before the body: the define block, the globals, the safe-math
  // library as it is, then the rewritten library.
  const std::string head = DefineBlock(AssemblyFlags{}) + GlobalsBlock() + kSafeMath + SafeMathRewrite(kLibrary);
  const std::string tail = SafeMathRewrite(WrapperMain());
  EXPECT_EQ(main.compare(0, head.size(), head), 0);
  EXPECT_GE(main.size(), head.size() + tail.size());
  EXPECT_EQ(main.compare(main.size() - tail.size(), tail.size(), tail), 0);
  // The slice between the checked head and tail is the body after the entry-point rename, the i_uv
  // rename and the safe-math rewrite.
  return main.substr(head.size(), main.size() - head.size() - tail.size());
}

// One row for BodyPartOfMain: a label for the failure message, the input body and the expected
// body slice.
struct TextCase {
  const char* what;
  const char* body;
  const char* expected;
};

TEST(ProgramAssemblyTest, ReplaceFirstAndReplaceAll) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* first;
    const char* all;
  };
  // In "abab" the pattern "ab" is found twice without overlap, so ReplaceAll gives "bb" while
  // ReplaceFirst changes only the leading pair.
  const Case cases[] = {
      {"a b a b", "a", "xy", "xy b a b", "xy b xy b"},
      {"none here", "z", "q", "none here", "none here"},
      {"aaa", "a", "aa", "aaaa", "aaaaaa"},  // resumes after the inserted text
      {"abab", "ab", "b", "bab", "bb"},
      {"", "a", "b", "", ""},
      {"text", "", "x", "text", "text"},  // an empty pattern changes nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceFirst(c.text, c.from, c.to), c.first) << c.text << " / " << c.from;
    EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.all) << c.text << " / " << c.from;
  }
}

TEST(ProgramAssemblyTest, MainProgramRenamesTheFirstEntryPointAndEveryIuv) {
  // The entry point is matched as the exact text "void main()", so extra blanks leave it alone,
  // and a match inside a comment takes the one rename. i_uv is replaced everywhere, even inside
  // longer names: my_i_uvx becomes my_fxUVx.
  const TextCase cases[] = {
      {"entry point", "void main() { fragColor = vec4(1.0); }", "void fxMainKiv() { fragColor = vec4(1.0); }"},
      {"first occurrence only", "void main() {}\nvoid main() {}", "void fxMainKiv() {}\nvoid main() {}"},
      {"blank between the parentheses", "void main( ) {}", "void main( ) {}"},
      {"two blanks after void", "void  main() {}", "void  main() {}"},
      {"comment holding the entry point", "// void main() is below\nvoid main() {}",
       "// void fxMainKiv() is below\nvoid main() {}"},
      {"no entry point", "vec4 f() { return vec4(0.0); }", "vec4 f() { return vec4(0.0); }"},
      {"i_uv", "vec2 p = i_uv / maxUV;", "vec2 p = fxUV / maxUV;"},
      {"i_uv inside longer names and comments", "float my_i_uvx; // i_uv i_uvi_uv",
       "float my_fxUVx; // fxUV fxUVfxUV"},
      {"both", "void main() { fragColor = texture(inputTexture, i_uv); }",
       "void fxMainKiv() { fragColor = texture(inputTexture, fxUV); }"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(BodyPartOfMain(c.body), c.expected) << c.what;
}

TEST(ProgramAssemblyTest, MainProgramRewritesBodyCalls) {
  // Only the free call is renamed; a name that merely ends in pow or a member call .sqrt stays as
  // written, while a blank before the parenthesis is still matched.
  EXPECT_EQ(BodyPartOfMain("float f(float x) { return pow (x, 2.0) + mypow(x) + s.sqrt(x); }"),
            "float f(float x) { return fxPow (x, 2.0) + mypow(x) + s.sqrt(x); }");
}

TEST(ProgramAssemblyTest, GenericInertiaDetection) {
  struct Case {
    const char* body;
    bool generic;
  };
  // Any mention of bodyVel, inertiaD or inertiaField turns generic inertia off, even inside a
  // comment or as the start of a longer name; the match is case-sensitive, and an empty body keeps
  // it on.
  const Case cases[] = {
      {"void main() { fragColor = srcPM(i_uv); }", true},
      {"vec2 v = bodyVel(uv);", false},
      {"vec2 d = inertiaD(uv);", false},
      {"texture(inertiaField, uv)", false},
      {"vec2 v = bodyVelP(uv);", false},
      {"// no inertia here\nvoid main() {}", false},
      {"/* bodyVel */", false},
      {"float k = Inertia;", true},  // the parameter name does not count
      {"BodyVel Bodyvel INERTIA", true},
      {"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(BodyWantsGenericInertia(c.body), c.generic) << c.body;
}

TEST(ProgramAssemblyTest, DefineBlockText) {
  AssemblyFlags off;
  EXPECT_EQ(DefineBlock(off),
            "#define FX_GENERIC_INERTIA 0\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 0\n#define FX_BRAND 0");
  AssemblyFlags on;
  on.genericInertia = on.make3D = on.motionReveal = on.brand = true;
  EXPECT_EQ(DefineBlock(on),
            "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1\n#define FX_BRAND 1");
  // Each flag drives its own line.
  struct Case {
    AssemblyFlags flags;
    const char* line;
  };
  // Each case starts from all flags off and sets one.
  Case cases[4];
  cases[0].flags.genericInertia = true, cases[0].line = "#define FX_GENERIC_INERTIA 1";
  cases[1].flags.make3D = true, cases[1].line = "#define FX_MAKE_3D 1";
  cases[2].flags.motionReveal = true, cases[2].line = "#define FX_MOTION_REVEAL 1";
  cases[3].flags.brand = true, cases[3].line = "#define FX_BRAND 1";
  for (const Case& c : cases) {
    const std::string block = DefineBlock(c.flags);
    EXPECT_NE(block.find(c.line), std::string::npos) << c.line;
    std::string::size_type ones = 0;
    for (char ch : block) ones += ch == '1';
    // The off block contains no digit 1, so exactly one '1' shows that only the chosen flag's line
    // changed.
    EXPECT_EQ(ones, 1u) << block;
  }
  // A lean variant's volume amount, after the four switches.
  AssemblyFlags lean = on;
  lean.volumeOff = true;
  // volumeOff only appends a fifth line; the four switch lines are left as they were.
  EXPECT_EQ(DefineBlock(lean), DefineBlock(on) + "\n#define Volume_3D 0.0");
}

TEST(ProgramAssemblyTest, FixedTexts) {
  EXPECT_EQ(GlobalsBlock(),
            "\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\nuniform sampler2D inertiaField;\n"
            "uniform float fxInertiaPre;");
  // The pre and state headers differ only in their define and carry neither fxInertiaPre nor the
  // inertia sampler.
  EXPECT_EQ(PreHeader(), "#define FX_PRE 1\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n");
  EXPECT_EQ(StateHeader(), "#define FX_STATE 1\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n");
  EXPECT_EQ(PreMain(),
            "\nvoid main() { fragColor = clamp( fxPre( i_uv / maxUV ), vec4( -65000.0 ), vec4( 65000.0 ) ); }\n");
  // Unlike the pre pass, which clamps to plus or minus 65000, the state output is clamped from 0,
  // so stored state is never negative.
  EXPECT_EQ(StateMain(),
            "\nvoid main() { fragColor = clamp( fxState( i_uv / maxUV ), vec4( 0.0 ), vec4( 65000.0 ) ); }\n");
  // Only the start of the wrapper main is fixed here; its full text is checked through the
  // assembly tests.
  EXPECT_EQ(WrapperMain().compare(0, 12, "\nvoid main()"), 0);
}

TEST(ProgramAssemblyTest, MainProgramOrder) {
  AssemblyFlags flags;
  flags.genericInertia = flags.make3D = true;
  const std::string body = "void main() { fragColor = vec4(smoothstep(0.0, 1.0, i_uv.x)); }";
  // The body in the expected text is already renamed, but its smoothstep still passes through the
  // one rewrite applied to library, body and wrapper main together.
  const std::string expected = DefineBlock(flags) + GlobalsBlock() + kSafeMath +
                               SafeMathRewrite(kLibrary + "void fxMainKiv() { fragColor = vec4(smoothstep(0.0, 1.0, "
                                                          "fxUV.x)); }" +
                                               WrapperMain());
  EXPECT_EQ(AssembleMainProgram(body, flags), expected);
}

TEST(ProgramAssemblyTest, WrapperMainAndLibraryAreRewrittenButNotTheSafeMathLibrary) {
  const std::string main = AssembleMainProgram("void main() {}", AssemblyFlags{});
  // With default flags this offset is where the safe-math text begins, right after the define
  // block and the globals.
  const std::string::size_type libraryStart = DefineBlock(AssemblyFlags{}).size() + GlobalsBlock().size();
  EXPECT_EQ(main.compare(libraryStart, kSafeMath.size(), kSafeMath), 0);
  const std::string rewritten = main.substr(libraryStart + kSafeMath.size());
  // A blank or an opening parenthesis before each name picks out call sites; none may remain after
  // the safe-math library.
  for (const char* builtin : {" smoothstep(", " sqrt(", " pow(", " normalize(", " log2(", "(smoothstep(", "(sqrt(",
                              "(pow(", "(normalize("}) {
    EXPECT_EQ(rewritten.find(builtin), std::string::npos) << builtin;
  }
  EXPECT_NE(rewritten.find("fxSqrt( float( k ) / 8.0 )"), std::string::npos);
  EXPECT_NE(rewritten.find("fxSmoothstep( 0.0015, 0.005, dl )"), std::string::npos);
  // Searched in the whole program, so this finds the guarded pow inside the safe-math library,
  // which is left unrewritten.
  EXPECT_NE(main.find("pow( max( x, 1e-30 ), y )"), std::string::npos);  // the guarded forms keep the builtins
}

TEST(ProgramAssemblyTest, MemoryPrograms) {
  const std::string body =
      "void main() { fragColor = vec4(0.0); }\nvec4 fxPre(vec2 p) { return vec4(pow(p.x, 2.0), i_uv, 1.0); }";
  // In the pre and state programs the entry point becomes fxUnusedMainKiv and pow becomes fxPow,
  // while i_uv keeps its name.
  const std::string unused =
      "void fxUnusedMainKiv() { fragColor = vec4(0.0); }\nvec4 fxPre(vec2 p) { return vec4(fxPow(p.x, 2.0), i_uv, "
      "1.0); }";
  struct Case {
    const char* what;
    std::string text;
    const std::string& header;
    const std::string& main;
  };
  const Case cases[] = {
      {"pre", AssemblePreProgram(body), PreHeader(), PreMain()},
      {"state", AssembleStateProgram(body), StateHeader(), StateMain()},
  };
  for (const Case& c : cases) {
    // Header, safe-math library, then library + body + main through the
    // rewrite; i_uv stays the input coordinate and no define block is emitted.
    EXPECT_EQ(c.text, c.header + kSafeMath + SafeMathRewrite(kLibrary) + unused + c.main) << c.what;
    EXPECT_EQ(c.text.find("FX_GENERIC_INERTIA"), std::string::npos) << c.what;
    // The memory programs never use the main program's entry-point name.
    EXPECT_EQ(c.text.find("fxMainKiv"), std::string::npos) << c.what;
  }
}

TEST(ProgramAssemblyTest, MemoryProgramsRenameOnlyTheFirstEntryPoint) {
  const std::string text = AssemblePreProgram("// void main()\nvoid main() {}");
  // As in the main program, the first textual match wins, here inside a comment, so the real entry
  // point stays main.
  EXPECT_NE(text.find("// void fxUnusedMainKiv()\nvoid main() {}"), std::string::npos);
}

TEST(ShaderLibraryTextTest, Shape) {
  ASSERT_FALSE(kLibrary.empty());
  EXPECT_EQ(kLibrary[0], '\n');
  // The library starts with a newline, so its first line runs from index 1 to the next newline.
  const std::string firstLine = kLibrary.substr(1, kLibrary.find('\n', 1) - 1);
  EXPECT_EQ(firstLine.compare(0, 2, "//"), 0) << firstLine;
  // Checked first so that taking the last 12 characters below cannot start before the beginning of
  // the line.
  EXPECT_GE(firstLine.size(), 12u);
  EXPECT_EQ(firstLine.substr(firstLine.size() - 12), "KivFX common");
  // A comment line ending "end common" closes the common part, before the
  // volume functions and the brand kit.
  const std::string::size_type endCommon = kLibrary.find("end common\n");
  ASSERT_NE(endCommon, std::string::npos);
  // The newline before the marker gives the start of its line, which must be a comment.
  const std::string::size_type lineStart = kLibrary.rfind('\n', endCommon) + 1;
  EXPECT_EQ(kLibrary.compare(lineStart, 2, "//"), 0);
  // Section order: safePM and fieldGrad sit in the common part, vol3D after it, and make3DPM comes
  // before brandScreen.
  EXPECT_LT(kLibrary.find("vec4 safePM("), endCommon);
  EXPECT_LT(kLibrary.find("vec2 fieldGrad("), endCommon);
  EXPECT_GT(kLibrary.find("vec3 vol3D("), endCommon);
  EXPECT_LT(kLibrary.find("vec4 make3DPM("), kLibrary.find("vec4 brandScreen("));
  EXPECT_EQ(kLibrary.find("i_uv"), std::string::npos);  // positions come in as arguments

  ASSERT_FALSE(kSafeMath.empty());
  // Like the main library, the safe-math text starts on a fresh line, so joining it after the
  // globals never merges two lines.
  EXPECT_EQ(kSafeMath[0], '\n');
}

}  // namespace
