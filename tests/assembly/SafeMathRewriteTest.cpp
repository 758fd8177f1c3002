// The rewrite that redirects builtin calls to the guarded forms: which
// occurrences it takes and which it must leave alone.
#include <gtest/gtest.h>

#include "framework/gl/ProgramAssembly.h"

namespace {

using kivfx::SafeMathRewrite;

// One rewrite check: `text` goes in, the whole returned string must equal `expected`, and `what`
// is streamed into the failure message to name the case.
struct RewriteCase {
  const char* what;
  const char* text;
  const char* expected;
};

class SafeMathRewriteTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(SafeMathRewriteTest, RewritesExactlyTheCalls) {
  // Whole strings are compared, so a missed call, an extra edit or a changed blank anywhere in the
  // text fails the case.
  EXPECT_EQ(SafeMathRewrite(GetParam().text), GetParam().expected) << GetParam().what;
}

// One call of each of the seven guarded names, then calls at the start of the text, nested inside
// each other and repeated on one line; every occurrence is expected to be rewritten, inner ones
// included.
const RewriteCase kEveryEntry[] = {
    {"smoothstep", "x = smoothstep(a, b, t);", "x = fxSmoothstep(a, b, t);"},
    {"normalize", "n = normalize(v);", "n = fxNormalize(v);"},
    {"sqrt", "r = sqrt(q);", "r = fxSqrt(q);"},
    {"pow", "r = pow(q, 2.0);", "r = fxPow(q, 2.0);"},
    {"atan", "r = atan(y, x);", "r = fxAtan(y, x);"},
    {"log2", "r = log2(q);", "r = fxLog2(q);"},
    {"log", "r = log(q);", "r = fxLog(q);"},
    {"at the very start", "pow(a, b)", "fxPow(a, b)"},
    {"nested calls", "sqrt(sqrt(pow(x, y)))", "fxSqrt(fxSqrt(fxPow(x, y)))"},
    {"every call of a line", "pow(a,b)+pow(c,d)", "fxPow(a,b)+fxPow(c,d)"},
    {"one of each, in one text", "smoothstep(0.,1.,normalize(v).x)*sqrt(pow(atan(y,x),2.))+log2(log(z))",
     "fxSmoothstep(0.,1.,fxNormalize(v).x)*fxSqrt(fxPow(fxAtan(y,x),2.))+fxLog2(fxLog(z))"},
};
INSTANTIATE_TEST_SUITE_P(Entries, SafeMathRewriteTest, ::testing::ValuesIn(kEveryEntry));

// Spaces and tabs between the name and its parenthesis still make a call and are kept as written;
// a newline or carriage return there, or reaching the end of the text, leaves the name alone.
const RewriteCase kBlanks[] = {
    {"blank before the parenthesis", "pow (a, b)", "fxPow (a, b)"},
    {"blanks and tabs before the parenthesis", "sqrt \t \t(x)", "fxSqrt \t \t(x)"},
    {"newline before the parenthesis", "pow\n(a, b)", "pow\n(a, b)"},
    {"blank then newline", "pow \n(a, b)", "pow \n(a, b)"},
    {"carriage return is not a blank", "pow\r(a, b)", "pow\r(a, b)"},
    {"name at the end of the text", "x = pow", "x = pow"},
    {"blanks to the end of the text", "x = pow  \t", "x = pow  \t"},
    {"not a call", "float pow2 = pow;", "float pow2 = pow;"},
};
INSTANTIATE_TEST_SUITE_P(Blanks, SafeMathRewriteTest, ::testing::ValuesIn(kBlanks));

// The name is taken only when the character before it is not a letter, digit, underscore or dot
// and the name ends right there, so powx, log10 and inversesqrt stay; matching is case-sensitive,
// text after // is rewritten like code, and empty text stays empty.
const RewriteCase kBoundaries[] = {
    {"after a letter", "mypow(x)", "mypow(x)"},
    {"after a capital", "Xsqrt(x)", "Xsqrt(x)"},
    {"after a digit", "f2log(x)", "f2log(x)"},
    {"after an underscore", "my_sqrt(x)", "my_sqrt(x)"},
    {"after a dot", "s.pow(x)", "s.pow(x)"},
    {"after an operator", "a*pow(x,y)", "a*fxPow(x,y)"},
    {"after a parenthesis", "(sqrt(x))", "(fxSqrt(x))"},
    {"after a newline", "a\nsqrt(x)", "a\nfxSqrt(x)"},
    {"after a tab", "\tlog(x)", "\tfxLog(x)"},
    {"name continues", "powx(a)", "powx(a)"},
    {"name ending in pow, then pow", "pow_pow(a) + pow(b, c)", "pow_pow(a) + fxPow(b, c)"},
    {"case-sensitive", "Pow(a, b) + SQRT(x) + Log(x)", "Pow(a, b) + SQRT(x) + Log(x)"},
    {"inversesqrt untouched", "inversesqrt(x)", "inversesqrt(x)"},
    {"inversesqrt next to sqrt", "inversesqrt(sqrt(x))", "inversesqrt(fxSqrt(x))"},
    {"log2 is not taken by log", "log2(x) + log(y)", "fxLog2(x) + fxLog(y)"},
    {"log2 with a blank", "log2 (x)", "fxLog2 (x)"},
    {"log followed by a digit other than 2", "log10(x)", "log10(x)"},
    {"guarded names stay as they are", "fxPow(a,b)+fxSqrt(c)+fxLog2(d)+fxLog(e)+fxAtan(f)+fxNormalize(g)",
     "fxPow(a,b)+fxSqrt(c)+fxLog2(d)+fxLog(e)+fxAtan(f)+fxNormalize(g)"},
    {"comment text counts", "// pow(x) here", "// fxPow(x) here"},
    {"empty text", "", ""},
};
INSTANTIATE_TEST_SUITE_P(Boundaries, SafeMathRewriteTest, ::testing::ValuesIn(kBoundaries));

// Rewritten text must come back unchanged, so running the rewrite over its own output adds no
// second prefix.
TEST(SafeMathRewriteRepeatTest, RewritingTwiceChangesNothingMore) {
  const std::string once = SafeMathRewrite("a = pow(sqrt(x), 2.0) + smoothstep(0.0, 1.0, log2(y));");
  EXPECT_EQ(SafeMathRewrite(once), once);
}

}  // namespace
