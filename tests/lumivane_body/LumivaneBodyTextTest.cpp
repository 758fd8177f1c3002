// CPU checks of the scan effect's body text: what program assembly and the
// framework read from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "effects/IMAG_Lumivane.h"
#include "effects/LumivaneBody.h"
#include "framework/gl/ProgramAssembly.h"

namespace {

const std::string kBody(kLumivaneBody, kLumivaneBodySize);

TEST(LumivaneBodyTextTest, LeavesTheGenericInertiaOn) {
  EXPECT_EQ(kBody.find("bodyVel"), std::string::npos);
  EXPECT_EQ(kBody.find("inertia"), std::string::npos);
  IMAG_Lumivane effect;
  EXPECT_TRUE(effect.Config().genericInertia);
}

TEST(LumivaneBodyTextTest, TheFirstEntryPointIsTheEffectsOwnAfterTheLibrary) {
  // Assembly renames the first "void main()": the library must hold none, not
  // even in a comment.
  const auto entry = kBody.find("void main()");
  ASSERT_NE(entry, std::string::npos);
  EXPECT_EQ(kBody.find("void main()", entry + 1), std::string::npos);
  EXPECT_LT(kBody.find("vec4 finish("), entry);
  const std::string opening = "void main()\n{\n    SETUP\n";
  EXPECT_EQ(kBody.compare(entry, opening.size(), opening), 0) << "SETUP opens the effect's main";
}

TEST(LumivaneBodyTextTest, IsPlainAscii) {
  EXPECT_TRUE(std::all_of(kBody.begin(), kBody.end(), [](char c) { return c > 0 && c < 127; }));
}

}  // namespace
