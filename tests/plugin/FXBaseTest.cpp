// FXBase set-up through small effects: which framework parameters appear and
// where, their defaults and display names, the configuration flags, the
// program texts handed on, and the hooks an effect overrides.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/IMAG_Lumivane.h"
#include "effects/LumivaneBody.h"
#include "framework/FXBase.h"
#include "framework/gl/ProgramAssembly.h"

namespace {

using ffglqs::ParamRange;

// The default body only samples the input at i_uv and mentions neither inertia nor bodyVel, so the
// framework keeps generic inertia on for it. The program comparisons below assemble this same text
// with the flags they expect.
const char* const kBody = "void main() { fragColor = texture( inputTexture, i_uv ); }\n";

// What a test effect's constructor does, set with chained calls.
struct Recipe {
  // Added in this order before SetupEffect runs, so these names take indices 0, 1, 2 and so on,
  // ahead of every framework parameter.
  std::vector<std::string> ownParams;
  const char* body = kBody;
  // The default of 1 gives every Recipe the Studio_3D parameter and make3D. Offer3D(0) removes
  // that one parameter and moves every later index down by one.
  int offer3D = 1;
  int autoMaterial = 0;
  int maskPreset = 0;
  bool stateAndPre = false;
  // At 0, EnableHistory is never called and historyFrames stays 0. Any other count goes to
  // EnableHistory, which keeps it within 1..4 (see MemoryFeaturesAssembleTheirPrograms).
  int history = 0;

  // Each setter returns *this, so a whole Recipe can be built inline as a temporary, as in
  // Recipe().Params({"Speed"}).Offer3D(0).
  Recipe& Params(std::vector<std::string> names) {
    ownParams = std::move(names);
    return *this;
  }
  Recipe& Body(const char* text) {
    body = text;
    return *this;
  }
  Recipe& Offer3D(int value) {
    offer3D = value;
    return *this;
  }
  Recipe& AutoMaterial(int value) {
    autoMaterial = value;
    return *this;
  }
  Recipe& MaskPreset(int value) {
    maskPreset = value;
    return *this;
  }
  Recipe& StateAndPre() {
    stateAndPre = true;
    return *this;
  }
  Recipe& History(int count) {
    history = count;
    return *this;
  }
};

// An effect written the way real effects are: configuration in the constructor.
class TestEffect : public FXBase {
 public:
  // The state, pre, history and own-parameter calls all come before SetupEffect. That order is why
  // own parameters come first in Names(), and why SetupEffect can already see them, for instance
  // an own Motion_Sens or Volume_3D.
  explicit TestEffect(const Recipe& recipe = Recipe()) {
    if (recipe.stateAndPre) {
      EnableState();
      EnablePre();
    }
    if (recipe.history != 0) EnableHistory(recipe.history);
    for (const std::string& name : recipe.ownParams) AddParam(ParamRange::Create(name, 0.5f, {0.0f, 1.0f}));
    SetupEffect(recipe.body, recipe.offer3D, recipe.autoMaterial, recipe.maskPreset);
  }
};

// Reads by index from 0 to GetNumParams() - 1, so comparing two lists checks the order as well as
// the names.
std::vector<std::string> Names(const FXBase& effect) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < effect.GetNumParams(); ++i) names.push_back(effect.GetParamInfo(i)->name);
  return names;
}

// These eleven framework parameters follow the four-parameter motion group. Without Offer3D,
// Studio_3D is dropped and ten remain. Four plus eleven makes the framework's fifteen.
const std::vector<std::string> kAfterMotion = {"Studio_3D",   "Debris",      "Collide",     "Ground",
                                               "Material",    "Edge_Smooth", "Inertia",     "Scope",
                                               "Mask_Source", "Luma_Key",    "Render_Scale"};

// Takes a by value and appends b to that copy, so the caller's list is left as it was.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Seven own names (Hue through Mix), then the motion group (Motion_Mode, Motion, Motion_Sens,
// Motion_Decay), then kAfterMotion: 7 + 4 + 11 = 22 parameters.
TEST(FXBaseTest, ScanEffectHasItsSevenThenTheFrameworksFifteen) {
  IMAG_Lumivane effect;
  EXPECT_EQ(Names(effect), Join({"Hue", "Amount", "Reach", "Rate", "Keep", "Volume_3D", "Mix", "Motion_Mode", "Motion",
                                 "Motion_Sens", "Motion_Decay"},
                                kAfterMotion));
  const kivfx::FXConfig& config = effect.Config();
  EXPECT_EQ(config.autoMaterial, 6);
  EXPECT_TRUE(config.genericInertia);
  EXPECT_TRUE(config.make3D);
  EXPECT_TRUE(config.motionReveal);
  EXPECT_TRUE(config.frameworkMotion);
  EXPECT_FALSE(config.brandEnabled);
  EXPECT_FALSE(config.stateEnabled);
  EXPECT_FALSE(config.preEnabled);
  EXPECT_EQ(config.historyFrames, 0);
  EXPECT_EQ(effect.GetMinInputs(), 1u);
  EXPECT_EQ(effect.GetMaxInputs(), 1u);
  // Sets the same three flags that the config reports as true, so the expected text is the body
  // assembled exactly the way the effect assembled it.
  kivfx::AssemblyFlags flags;
  flags.genericInertia = flags.make3D = flags.motionReveal = true;
  EXPECT_EQ(effect.GetFragmentShaderCode(), kivfx::AssembleMainProgram(kLumivaneBody, flags));
  EXPECT_TRUE(effect.PreSource().empty());
  EXPECT_TRUE(effect.StateSource().empty());
}

TEST(FXBaseTest, ConfigurationDefaults) {
  TestEffect effect;
  const kivfx::FXConfig& c = effect.Config();
  EXPECT_EQ(c.autoMaterial, 0);
  EXPECT_EQ(c.stateScale, 1.0f);
  EXPECT_EQ(c.stateIterations, 1);
  EXPECT_EQ(c.preScale, 0.5f);
  EXPECT_EQ(c.prePixelBudget, 1036800.0);
  EXPECT_EQ(c.preFixedSize.width, 0);
  EXPECT_EQ(c.preFixedSize.height, 0);
  EXPECT_EQ(c.historyFrames, 0);
  EXPECT_EQ(c.historyScale, 0.5f);
  EXPECT_EQ(c.historyInterval, 0.1f);
}

TEST(FXBaseTest, AnEffectWithItsOwnMotionSensGetsNoMotionParameters) {
  // Because the effect has its own Motion_Sens, none of the four motion parameters are added and
  // both motion flags stay off. The assembly flags therefore keep only genericInertia and make3D.
  TestEffect own(Recipe().Params({"Speed", "Motion_Sens"}));
  EXPECT_EQ(Names(own), Join({"Speed", "Motion_Sens"}, kAfterMotion));
  EXPECT_FALSE(own.Config().motionReveal);
  EXPECT_FALSE(own.Config().frameworkMotion);
  kivfx::AssemblyFlags flags;
  flags.genericInertia = flags.make3D = true;
  EXPECT_EQ(own.GetFragmentShaderCode(), kivfx::AssembleMainProgram(kBody, flags));

  // Names that differ in case or length do not count.
  TestEffect near(Recipe().Params({"motion_sens", "Motion_Sens2", "Motion_Sen"}));
  // The match is exact, so none of these near names counts: 3 own + 4 motion + 11 = 18 parameters,
  // and both motion flags stay on.
  EXPECT_EQ(Names(near).size(), 3u + 4u + kAfterMotion.size());
  EXPECT_TRUE(near.Config().motionReveal);
  EXPECT_TRUE(near.Config().frameworkMotion);
}

TEST(FXBaseTest, WithoutOffer3DStudio3DIsAbsentAndLaterIndicesMoveDown) {
  TestEffect flat(Recipe().Params({"Speed"}).Offer3D(0));
  const std::vector<std::string> names = Names(flat);
  // 1 own + 4 motion + 10 without Studio_3D = 15. Index 0 is Speed and indices 1-4 are the motion
  // group, so Debris lands at 5.
  ASSERT_EQ(names.size(), 1u + 4u + 10u);
  EXPECT_EQ(names[5], "Debris");
  EXPECT_EQ(names.back(), "Render_Scale");
  EXPECT_FALSE(flat.Config().make3D);
  EXPECT_EQ(flat.GetParam("Studio_3D"), nullptr);
}

// Each row gives a parameter's default, which is also its current value before anything is set,
// and its maximum. Every minimum is 0.
TEST(FXBaseTest, FrameworkParameterDefaultsAndRanges) {
  TestEffect effect;
  const struct {
    const char* name;
    float value;
    float max;
  } rows[] = {{"Motion_Mode", 0, 1}, {"Motion", 1, 1},         {"Motion_Sens", 0.6f, 1}, {"Motion_Decay", 0.92f, 0.99f},
              {"Studio_3D", 0, 1},   {"Debris", 0.35f, 1},     {"Collide", 1, 1},        {"Ground", 1, 1},
              {"Material", 0, 11},   {"Edge_Smooth", 0.8f, 1}, {"Inertia", 1, 2},        {"Scope", 1, 1},
              {"Mask_Source", 0, 1}, {"Luma_Key", 0.12f, 1},   {"Render_Scale", 0, 3}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(effect.ParamValue(row.name).has_value());
    EXPECT_EQ(*effect.ParamValue(row.name), row.value);
    uint32_t index = 0;
    while (effect.GetParamInfo(index)->name != row.name) ++index;
    EXPECT_EQ(effect.GetParamInfo(index)->defaultValue, row.value);
    EXPECT_EQ(effect.GetParamInfo(index)->range.min, 0.0f);
    EXPECT_EQ(effect.GetParamInfo(index)->range.max, row.max);
  }
}

// Preset 1 turns Mask_Source on and preset 2 turns Scope off. Presets 0 and 3, and the
// out-of-range -1, all give preset 0's values: Scope 1, Mask_Source 0.
TEST(FXBaseTest, MaskPresetChoosesScopeAndMaskSourceDefaults) {
  const struct {
    int preset;
    float scope;
    float maskSource;
  } cases[] = {{0, 1, 0}, {1, 1, 1}, {2, 0, 0}, {3, 1, 0}, {-1, 1, 0}};
  for (const auto& c : cases) {
    TestEffect effect(Recipe().MaskPreset(c.preset));
    EXPECT_EQ(*effect.ParamValue("Scope"), c.scope) << c.preset;
    EXPECT_EQ(*effect.ParamValue("Mask_Source"), c.maskSource) << c.preset;
  }
}

// Kept within 0..9: -3 is stored as 0, 12 as 9, and in-range values unchanged.
TEST(FXBaseTest, AutoMaterialIsClampedToTheTenRows) {
  const struct { int given, stored; } cases[] = {{-3, 0}, {0, 0}, {6, 6}, {9, 9}, {12, 9}};
  for (const auto& c : cases)
    EXPECT_EQ(TestEffect(Recipe().AutoMaterial(c.given)).Config().autoMaterial, c.stored) << c.given;
}

// Lowercase "inertia" anywhere in the body turns generic inertia off, even inside a comment or as
// part of inertiaField, and so does "bodyVel". The capitalised Inertia in the last case leaves it
// on, so the search is case-sensitive.
TEST(FXBaseTest, AnyMentionOfInertiaOrBodyVelTurnsGenericInertiaOff) {
  const struct {
    const char* body;
    bool generic;
  } cases[] = {
      {"void main() { fragColor = vec4(0.0); }", true},
      {"// follows the inertia of the body\nvoid main() { fragColor = vec4(0.0); }", false},
      {"void main() { fragColor = texture(inertiaField, i_uv); }", false},
      {"void main() { fragColor = vec4(bodyVel(i_uv), 0.0, 1.0); }", false},
      {"void main() { fragColor = vec4(Inertia); }", true},
  };
  for (const auto& c : cases) EXPECT_EQ(TestEffect(Recipe().Body(c.body)).Config().genericInertia, c.generic) << c.body;
}

// Each underscore becomes one space, leading and trailing ones included. Only displayName changes:
// the parameter name, and the uniform declared from it, keep the underscores.
TEST(FXBaseTest, DisplayNamesShowBlanksForUnderscores) {
  TestEffect effect(Recipe().Params({"Plain", "Two_Words", "_Edge_"}));
  EXPECT_EQ(effect.GetParamInfo(0)->displayName, "Plain");
  EXPECT_EQ(effect.GetParamInfo(1)->displayName, "Two Words");
  EXPECT_EQ(effect.GetParamInfo(2)->displayName, " Edge ");
  EXPECT_EQ(effect.GetParamInfo(2)->name, "_Edge_") << "the uniform keeps its name";
  EXPECT_EQ(effect.GetParamInfo(effect.GetNumParams() - 1)->displayName, "Render Scale");
  EXPECT_NE(effect.CreateFragmentShader("").find("uniform float Two_Words;"), std::string::npos);
}

TEST(FXBaseTest, MemoryFeaturesAssembleTheirPrograms) {
  TestEffect plain;
  EXPECT_TRUE(plain.PreSource().empty());
  EXPECT_TRUE(plain.StateSource().empty());
  TestEffect both(Recipe().StateAndPre().History(2));
  EXPECT_TRUE(both.Config().stateEnabled);
  EXPECT_TRUE(both.Config().preEnabled);
  EXPECT_EQ(both.Config().historyFrames, 2);
  EXPECT_EQ(both.PreSource(), kivfx::AssemblePreProgram(kBody));
  EXPECT_EQ(both.StateSource(), kivfx::AssembleStateProgram(kBody));
  // The kept count is the asked one clamped to 1..4: 9 becomes 4 and -2 becomes 1.
  const struct { int asked, kept; } history[] = {{1, 1}, {4, 4}, {9, 4}, {-2, 1}};
  for (const auto& h : history)
    EXPECT_EQ(TestEffect(Recipe().History(h.asked)).Config().historyFrames, h.kept) << h.asked;
}

// The lean main programs read the volume amount as the constant 0, so that its
// shading folds away when they draw; the full program reads the parameter.
TEST(FXBaseTest, LeanVariantsReadTheVolumeAmountAsZero) {
  // Exposes the two lean program texts from the base class. Lean is true only when the line
  // appears in both of them.
  struct Variants : TestEffect {
    using TestEffect::TestEffect;
    bool Lean(const std::string& line) const {
      return leanTapsSource_.find(line) != std::string::npos && leanFieldSource_.find(line) != std::string::npos;
    }
    bool Full(const std::string& line) const { return GetFragmentShaderCode().find(line) != std::string::npos; }
  };
  // The newline on each side makes this match only a whole #define line, not a mention inside
  // other text.
  const std::string line = "\n#define Volume_3D 0.0\n";
  const Variants volume(Recipe().Params({"Volume_3D"}));
  EXPECT_TRUE(volume.Lean(line));
  EXPECT_FALSE(volume.Full(line));
  // Without the parameter the name may be the body's own.
  EXPECT_FALSE(Variants().Lean("#define Volume_3D"));
}

// Lookup is exact and case-sensitive, and an unknown name gives nullopt rather than a default.
TEST(FXBaseTest, ParamValueLooksUpExactNames) {
  TestEffect effect;
  EXPECT_EQ(effect.ParamValue("Inertia"), std::optional<float>(1.0f));
  EXPECT_EQ(effect.ParamValue("inertia"), std::nullopt);
  EXPECT_EQ(effect.ParamValue("Delay"), std::nullopt);
  uint32_t index = 0;
  while (effect.GetParamInfo(index)->name != "Mask_Source") ++index;
  // Set by index, then read back by name, so the check shows that both routes reach the same
  // stored value.
  ASSERT_EQ(effect.SetFloatParameter(index, 1.0f), ffgl::kSuccess);
  EXPECT_EQ(effect.ParamValue("Mask_Source"), std::optional<float>(1.0f)) << "Luma Key reads 1.0";
}

// The handles the frame reads through see the same parameter as its name:
// every framework parameter, an effect's Volume_3D and Delay when it has
// them, and values the host sets afterwards.
TEST(FXBaseTest, FrameworkParamHandlesReadTheNamedParameter) {
  const struct {
    const char* label;
    Recipe recipe;
  } effects[] = {{"plain", Recipe()},
                 {"with Volume_3D, Delay and relief", Recipe().Params({"Volume_3D", "Delay"}).Offer3D(1)}};
  for (const auto& e : effects) {
    TestEffect effect(e.recipe);
    // Gives every parameter a distinct value, 0.01 × (index + 1): index 0 gets 0.01 and index 4
    // gets 0.05. A handle bound to a different index would therefore read a different number.
    for (uint32_t index = 0; index < effect.GetNumParams(); ++index)
      effect.SetFloatParameter(index, 0.01f * static_cast<float>(index + 1));
    // Compares each FrameworkParam handle with a lookup by its name. When the effect lacks the
    // parameter, as with Volume3D or Delay on the plain effect, both sides must be nullopt.
    for (std::size_t i = 0; i < kivfx::kFrameworkParamCount; ++i) {
      const auto param = static_cast<kivfx::FrameworkParam>(i);
      EXPECT_EQ(effect.ParamValue(param), effect.ParamValue(kivfx::kFrameworkParamNames[i]))
          << e.label << ": " << kivfx::kFrameworkParamNames[i];
    }
  }
  TestEffect plain;
  EXPECT_EQ(plain.ParamValue(kivfx::FrameworkParam::Volume3D), std::nullopt);
  EXPECT_EQ(plain.ParamValue(kivfx::FrameworkParam::Delay), std::nullopt);
  EXPECT_TRUE(plain.ParamValue(kivfx::FrameworkParam::RenderScale).has_value());
}

// Overrides two hooks with empty bodies; the factory only records which hooks are overridden, and
// what they do does not matter.
class DrawHooks : public TestEffect {
 public:
  DrawHooks() = default;
  void BeforeMainDraw() override {}
  void BrandAfterDraw() override {}
};
// Adds a third override one level further down, to show that the factory also sees overrides made
// below the first subclass.
class MoreHooks : public DrawHooks {
 public:
  void BeforeEffectPasses() override {}
};

TEST(FXBaseTest, FactoryNotesWhichHooksAnEffectOverrides) {
  // Made through the factory, the scan effect reports no hook as overridden.
  std::unique_ptr<CFFGLPlugin> scan(FXBase::Create<IMAG_Lumivane>());
  auto& scanEffect = static_cast<FXBase&>(*scan);
  for (kivfx::FXHook hook :
       {kivfx::FXHook::BeforeMainDraw, kivfx::FXHook::AfterMainDraw, kivfx::FXHook::BeforeEffectPasses,
        kivfx::FXHook::BrandBeforeDraw, kivfx::FXHook::BrandAfterDraw})
    EXPECT_FALSE(scanEffect.Overrides(hook));

  std::unique_ptr<CFFGLPlugin> some(FXBase::Create<MoreHooks>());
  auto& hooked = static_cast<FXBase&>(*some);
  EXPECT_TRUE(hooked.Overrides(kivfx::FXHook::BeforeMainDraw));
  EXPECT_TRUE(hooked.Overrides(kivfx::FXHook::BrandAfterDraw));
  EXPECT_TRUE(hooked.Overrides(kivfx::FXHook::BeforeEffectPasses)) << "an override further down the tree";
  EXPECT_FALSE(hooked.Overrides(kivfx::FXHook::AfterMainDraw));
  EXPECT_FALSE(hooked.Overrides(kivfx::FXHook::BrandBeforeDraw));

  // Made without the factory, an effect may override anything: every hook runs.
  IMAG_Lumivane direct;
  EXPECT_TRUE(direct.Overrides(kivfx::FXHook::AfterMainDraw));
}

}  // namespace
