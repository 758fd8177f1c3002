// The quick-start layer without GL: parameter registration, the uniform
// declarations of the fragment builder, parameter calls and display texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TestPlugins.h"

namespace {

using namespace ffgl;
using ffgltest::EveryKindEffect;

// The builder's fixed header lines start with "\n\t", each parameter uniform line with "\n" alone,
// and the body text comes last. Several parameters become one vector uniform, so there are fewer
// uniform lines than the 16 registered parameters.
TEST(QuickStartPluginTest, FragmentBuilderPutsHeaderAndOneUniformPerParameterBeforeTheText) {
  EveryKindEffect effect;
  const std::string expected =
      "\n\t#version 410 core"
      "\n\tout vec4 fragColor;"
      "\n\tuniform vec2 resolution;"
      "\n\tuniform float time;"
      "\n\tuniform float deltaTime;"
      "\n\tuniform int frame;"
      "\n\tuniform float bpm;"
      "\n\tuniform float phase;"
      "\n\tin vec2 i_uv;"
      "\n\tuniform sampler2D inputTexture;"
      "\nuniform float Speed;"
      "\nuniform float Mode;"
      "\nuniform bool On;"
      "\nuniform bool Go;"
      "\nuniform vec3 Tint;"
      "\nuniform vec4 Glow;"
      "\nuniform float Count;"
      "\nuniform float Red;"
      "\nuniform bool Pulse;"
      "\nuniform float Label;"
      "\nBODY";
  EXPECT_EQ(effect.CreateFragmentShader("BODY"), expected);
}

TEST(QuickStartPluginTest, RegistrationFollowsTheParameterObjects) {
  EveryKindEffect effect;
  // Sixteen parameters are registered, so index 16 is the first one out of range.
  ASSERT_EQ(effect.GetNumParams(), 16u);
  const FFGLParamInfo& speed = *effect.GetParamInfo(0);
  EXPECT_EQ(speed.type, static_cast<uint32_t>(kParamStandard));
  EXPECT_EQ(speed.defaultValue, 0.5f);
  EXPECT_EQ(speed.range.max, 4.0f);
  EXPECT_EQ(speed.displayName, "Speed");
  const FFGLParamInfo& mode = *effect.GetParamInfo(1);
  EXPECT_EQ(mode.type, static_cast<uint32_t>(kParamOption));
  EXPECT_EQ(mode.defaultValue, 2.0f);
  // An option list's values are its indices 0, 1 and 2, and its range maximum is the last index.
  EXPECT_EQ(mode.elementNames, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(mode.elementValues, (std::vector<float>{0.0f, 1.0f, 2.0f}));
  EXPECT_EQ(mode.range.max, 2.0f);
  EXPECT_EQ(effect.GetParamInfo(3)->type, static_cast<uint32_t>(kParamEvent));
  EXPECT_EQ(effect.GetParamInfo(15)->defaultText, "hello");
  EXPECT_EQ(effect.GetParamInfo(16), nullptr);
  // The effect declares no required input, so its minimum is 0.
  EXPECT_EQ(effect.GetMinInputs(), 0u);
}

TEST(QuickStartPluginTest, NameFieldHoldsSixteenCharactersWithoutRoomForATerminator) {
  class LongNames : public ffglqs::Effect {
   public:
    LongNames() {
      AddParam(ffglqs::ParamRange::Create("Sixteen_Chars_Ok", 0.0f, {0, 1}));
      AddParam(ffglqs::ParamRange::Create("A_Much_Longer_Parameter_Name", 0.0f, {0, 1}));
      AddParam(ffglqs::ParamRange::Create("Short", 0.0f, {0, 1}));
    }
  } plugin;
  EXPECT_EQ(std::string(plugin.GetParamInfo(0)->nameField.data(), 17), std::string("Sixteen_Chars_Ok\0", 17));
  // A 28-character name keeps only its first 16 characters, "A_Much_Longer_Pa", in the fixed
  // field.
  EXPECT_EQ(std::string(plugin.GetParamInfo(1)->nameField.data(), 17), std::string("A_Much_Longer_Pa\0", 17));
  // A short name is padded with zero bytes up to the full 16.
  EXPECT_EQ(std::string(plugin.GetParamInfo(2)->nameField.data(), 16), std::string("Short\0\0\0\0\0\0\0\0\0\0\0", 16));
  EXPECT_EQ(plugin.GetParamInfo(1)->name, "A_Much_Longer_Parameter_Name") << "the uniform keeps the whole name";
}

// With three entries, any finite value in [0, 3) is stored as it is, unrounded (2.99 stays 2.99).
// Values of 3 or more, negatives, NaN, infinities and 1e30 are all stored as 0.
TEST(QuickStartPluginTest, OptionListsStoreTheIndexOrZero) {
  auto option = ffglqs::ParamOption::Create("Mode", {"A", "B", "C"}, 1);
  const struct {
    float set;
    float stored;
  } cases[] = {{0.0f, 0.0f},  {2.0f, 2.0f}, {2.99f, 2.99f},   {3.0f, 0.0f},      {-0.5f, 0.0f},
               {-3.0f, 0.0f}, {NAN, 0.0f},  {INFINITY, 0.0f}, {-INFINITY, 0.0f}, {1e30f, 0.0f}};
  for (const auto& c : cases) {
    // The value is set to 1 first, so a result of 0 cannot be left over from the previous case.
    option->SetValue(1.0f);
    option->SetValue(c.set);
    EXPECT_EQ(option->GetValue(), c.stored) << c.set;
  }
  // A default of 5 with only two entries is also stored as 0.
  EXPECT_EQ(ffglqs::ParamOption::Create("Mode", {"A", "B"}, 5)->GetValue(), 0.0f) << "a default beyond the list";
}

TEST(QuickStartPluginTest, SetFloatParameterRules) {
  EveryKindEffect effect;
  const uint32_t speed = 0, mode = 1, label = 15, beyond = 16;
  // Speed's range tops out at 4, yet 9 is stored unclamped.
  EXPECT_EQ(effect.SetFloatParameter(speed, 9.0f), kSuccess);
  EXPECT_EQ(effect.GetFloatParameter(speed), 9.0f) << "stored unchanged, beyond the range too";
  // NaN and infinity are refused, and the earlier 9 is kept.
  EXPECT_EQ(effect.SetFloatParameter(speed, NAN), kFailure);
  EXPECT_EQ(effect.SetFloatParameter(speed, INFINITY), kFailure);
  EXPECT_EQ(effect.GetFloatParameter(speed), 9.0f);
  // An option accepts NaN but stores 0, by the option rule tested above.
  EXPECT_EQ(effect.SetFloatParameter(mode, NAN), kSuccess);
  EXPECT_EQ(effect.GetFloatParameter(mode), 0.0f);
  // A float cannot be set on the text parameter, nor on index 16.
  EXPECT_EQ(effect.SetFloatParameter(label, 1.0f), kFailure);
  EXPECT_EQ(effect.SetFloatParameter(beyond, 1.0f), kFailure);
  EXPECT_EQ(effect.GetFloatParameter(beyond), 0.0f);

  EXPECT_EQ(effect.SetTextParameter(label, "changed"), kSuccess);
  EXPECT_STREQ(effect.GetTextParameter(label), "changed");
  // A null text is refused, and the earlier text stays.
  EXPECT_EQ(effect.SetTextParameter(label, nullptr), kFailure);
  EXPECT_STREQ(effect.GetTextParameter(label), "changed");
  EXPECT_EQ(effect.SetTextParameter(speed, "text"), kFailure);
  EXPECT_EQ(effect.SetTextParameter(beyond, "text"), kFailure);
  EXPECT_EQ(effect.GetTextParameter(speed), nullptr);
}

// The display is the "%f" text cut to 16 characters. For example, -123456789 becomes the float
// -123456792, whose "%f" text "-123456792.000000" has 17 characters and loses its last digit. The
// positive form is exactly 16 characters and is kept whole.
TEST(QuickStartPluginTest, DisplayIsPrintfFloatCutToSixteen) {
  EveryKindEffect effect;
  const struct {
    float value;
    const char* shown;
  } cases[] = {{0.5f, "0.500000"},
               {2.0f / 3.0f, "0.666667"},
               {-1234567.0f, "-1234567.000000"},
               {12345678.0f, "12345678.000000"},
               {123456789.0f, "123456792.000000"},
               {-123456789.0f, "-123456792.00000"},
               {3e38f, "3000000005497755"}};
  for (const auto& c : cases) {
    ASSERT_EQ(effect.SetFloatParameter(0, c.value), kSuccess);
    EXPECT_STREQ(effect.GetParameterDisplay(0), c.shown) << c.value;
  }
  EXPECT_EQ(effect.GetParameterDisplay(15), nullptr) << "text parameters have no display";
  EXPECT_EQ(effect.GetParameterDisplay(16), nullptr);
}

// The match is exact: case and a trailing space both cause a miss, and an empty name finds
// nothing. TintG holds Tint's second component, 0.2.
TEST(QuickStartPluginTest, LookupIsByExactName) {
  EveryKindEffect effect;
  ASSERT_NE(effect.GetParam("TintG"), nullptr);
  EXPECT_EQ(effect.GetParam("TintG")->GetValue(), 0.2f);
  EXPECT_EQ(effect.GetParam("tintg"), nullptr);
  EXPECT_EQ(effect.GetParam("Tint "), nullptr);
  EXPECT_EQ(effect.GetParam(""), nullptr);
}

// A refused value keeps the previous one: the time stays 12.5. The tempo defaults to 120 before
// any beat info is set.
TEST(QuickStartPluginTest, HostClockRefusesValuesThatAreNotFinite) {
  EveryKindEffect effect;
  EXPECT_EQ(effect.SetTime(12.5), kSuccess);
  EXPECT_EQ(effect.SetTime(NAN), kFailure);
  EXPECT_EQ(effect.SetTime(-INFINITY), kFailure);
  EXPECT_EQ(effect.GetHostTime(), 12.5);
  EXPECT_EQ(effect.GetBpm(), 120.0f);
  EXPECT_EQ(effect.SetBeatInfo(90.0f, 0.25f), kSuccess);
  EXPECT_EQ(effect.SetBeatInfo(NAN, 0.5f), kFailure);
  EXPECT_EQ(effect.SetBeatInfo(100.0f, INFINITY), kFailure);
  EXPECT_EQ(effect.GetBpm(), 90.0f);
  EXPECT_EQ(effect.GetBarPhase(), 0.25f);
  // Negative tempo and a phase above 1 are finite, so they are accepted as given.
  EXPECT_EQ(effect.SetBeatInfo(-5.0f, 7.0f), kSuccess) << "finite values pass unchecked";
}

}  // namespace
