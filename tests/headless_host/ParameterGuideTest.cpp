// The hints and warnings for KivFX parameters: settings that do nothing, a
// mask read from an alpha channel an input does not have; nothing for other
// plug-ins.
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "host/ParameterAssignment.h"
#include "host/ParameterGuide.h"
#include "host/PluginDescription.h"
#include "media/PngFile.h"
#include "TempFolder.h"
#include "ToolRun.h"

namespace {

using ffglhost::ParameterInfo;
using ffglhost::PluginDescription;

ParameterInfo Range(const char* name, float value) {
  ParameterInfo parameter;
  parameter.name = name;
  parameter.type = 10;
  parameter.minimum = 0.0f;
  parameter.maximum = 1.0f;
  parameter.defaultValue = value;
  return parameter;
}

ParameterInfo Option(const char* name, std::vector<const char*> options, float value) {
  ParameterInfo parameter;
  parameter.name = name;
  parameter.type = 11;
  for (size_t i = 0; i < options.size(); ++i) parameter.options.push_back({options[i], static_cast<float>(i)});
  parameter.defaultValue = value;
  return parameter;
}

// The framework's parameters with their defaults.
PluginDescription KivFx() {
  PluginDescription info;
  info.parameters = {Option("Motion_Mode", {"No Motion", "Motion"}, 0),
                     Range("Motion", 1),
                     Range("Motion_Sens", 0.6f),
                     Range("Debris", 0.35f),
                     Range("Ground", 1),
                     Option("Material", {"None", "Auto", "Fragment"}, 0),
                     Option("Scope", {"Full Frame", "Person"}, 1),
                     Option("Mask_Source", {"Alpha (KivAlpha)", "Luma Key"}, 0),
                     Range("Luma_Key", 0.12f)};
  for (uint32_t i = 0; i < info.parameters.size(); ++i) {
    info.parameters[i].index = i;
    info.parameters[i].displayName = info.parameters[i].name;
  }
  return info;
}

// Resolves each "Name=value" string in order against the description's own table, so a misspelt
// name or bad value throws UsageError and ends the case instead of silently passing an empty list.
std::vector<ffglhost::ParameterValue> Sets(const PluginDescription& info, std::vector<const char*> sets) {
  std::vector<ffglhost::ParameterValue> values;
  for (const char* set : sets) values.push_back(ffglhost::ResolveAssignment(info.parameters, set));
  return values;
}

TEST(ParameterGuideTest, WarnsOnceForSettingsThatDoNothing) {
  const PluginDescription info = KivFx();
  const struct {
    std::vector<const char*> sets;
    const char* warning;  // nullptr: no warning at all
  } cases[] = {
      {{}, nullptr},
      {{"Debris=1"}, "while Material is \"None\""},
      {{"Ground=0"}, "while Material is \"None\""},
      {{"Debris=1", "Material=Auto"}, nullptr},
      {{"Debris=0"}, nullptr},
      {{"Motion_Sens=0.2"}, "while Motion Mode is \"No Motion\""},
      {{"Motion_Sens=0.2", "Motion_Mode=Motion"}, nullptr},
      {{"Luma_Key=0.3"}, "while Mask Source is \"Alpha (KivAlpha)\""},
      {{"Luma_Key=0.3", "Mask_Source=Luma Key"}, nullptr},
  };
  // Each case starts from the KivFx defaults. "Debris=1" warns but "Debris=0" does not, though
  // Material is "None" in both. A case that expects a warning requires exactly one string holding
  // the quoted phrase.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sets.empty() ? "defaults" : c.sets.front());
    const auto warnings = ffglhost::SettingWarnings(info, Sets(info, c.sets));
    if (!c.warning) {
      // The streamed front() is only evaluated when the expectation fails, that is when warnings
      // is non-empty, so it never reads an empty vector.
      EXPECT_TRUE(warnings.empty()) << warnings.front();
    } else {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    }
  }
}

TEST(ParameterGuideTest, OpaqueInputWarnsOnlyWhileThePersonMaskReadsAlpha) {
  const PluginDescription info = KivFx();
  // With no sets, Scope defaults to "Person" and Mask_Source to the alpha option, so the warning
  // appears. Changing either one of them makes it empty.
  EXPECT_NE(ffglhost::OpaqueInputWarning(info, {}).find("use --set \"Mask Source=Luma Key\""), std::string::npos);
  EXPECT_EQ(ffglhost::OpaqueInputWarning(info, Sets(info, {"Mask_Source=Luma Key"})), "");
  EXPECT_EQ(ffglhost::OpaqueInputWarning(info, Sets(info, {"Scope=Full Frame"})), "");

  // IsOpaque asks for every alpha byte at 255: setting byte 7, the second pixel's alpha, to 254
  // turns it false.
  ffglhost::Image picture(2, 1);
  picture.rgba = {10, 10, 10, 255, 0, 0, 0, 255};
  EXPECT_TRUE(ffglhost::IsOpaque(picture));
  picture.rgba[7] = 254;
  EXPECT_FALSE(ffglhost::IsOpaque(picture));
}

// A plug-in that merely shares a name ("Scope", "Debris") gets no KivFX hints.
TEST(ParameterGuideTest, OtherPluginsGetNoHints) {
  PluginDescription other;
  other.parameters = {Option("Scope", {"Full Frame", "Person"}, 1), Range("Debris", 0)};
  // The two shared names alone do not make IsKivFxEffect true, and the empty hint and warning list
  // follow from that.
  EXPECT_FALSE(ffglhost::IsKivFxEffect(other));
  EXPECT_EQ(ffglhost::ParameterHint(other, other.parameters[0]), "");
  EXPECT_TRUE(ffglhost::SettingWarnings(other, Sets(other, {"Debris=1"})).empty());
  const PluginDescription kivfx = KivFx();
  // Index 4 is Ground, the fifth entry built by KivFx.
  EXPECT_NE(ffglhost::ParameterHint(kivfx, kivfx.parameters[4]).find("a switch"), std::string::npos);  // Ground
}

// Where a user meets them: info lists the hints, render warns before the
// first frame, each warning once.
TEST(ParameterGuideTest, InfoAndRenderShowTheGuideForKivLumivane) {
  // The real plug-in's path comes from the build, while the passthrough fixture is the contrast
  // that must print no guide.
  const std::string plugin = kivtest::BuildPath("KIV_PLUGIN");
  const auto info = kivtest::RunTool({"info", plugin});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("What the parameters do and depend on:"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Ground          a switch"), std::string::npos) << info.out;
  const auto fixture = kivtest::RunTool({"info", kivtest::FixturePlugin("passthrough")});
  EXPECT_EQ(fixture.out.find("depend on"), std::string::npos) << fixture.out;

  const kivtest::TempFolder folder;
  ffglhost::Image opaque(16, 8);
  // Byte i % 4 == 3 is each pixel's alpha, set to 255 with colour 90 elsewhere, so the input is
  // fully opaque. With Scope and Mask_Source at their defaults, this should bring the second
  // warning.
  for (size_t i = 0; i < opaque.rgba.size(); ++i) opaque.rgba[i] = (i % 4 == 3) ? 255 : 90;
  ffglhost::WritePng(folder.File("opaque.png"), opaque);
  const auto render =
      kivtest::RunTool({"render", plugin, "--input", folder.File("opaque.png"), "--frames", "2", "--out",
                        folder.File("out"), "--set", "Debris=1", "--no-preview", "--no-video", "--no-sheet"});
  ASSERT_EQ(render.exitCode, 0) << render.err;
  // Each warning must come before the "frame 1" progress line in stderr. The search from at + 1
  // finds any repeat of it.
  const size_t firstFrame = render.err.find("frame 1");
  for (const char* warning : {"warning: Debris, Collide and Ground do nothing while Material is \"None\"",
                              "warning: the input is opaque and the person mask reads its alpha"}) {
    const size_t at = render.err.find(warning);
    ASSERT_NE(at, std::string::npos) << warning << " in\n" << render.err;
    EXPECT_LT(at, firstFrame) << render.err;
    EXPECT_EQ(render.err.find(warning, at + 1), std::string::npos) << "twice:\n" << render.err;
  }
}

}  // namespace
