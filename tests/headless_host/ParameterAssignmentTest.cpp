// --set Name=value: which parameter a key means, what value is sent, and the
// one-line errors for everything that cannot be done as written.
#include <gtest/gtest.h>

#include "system/HostError.h"
#include "host/ParameterAssignment.h"

namespace {

using ffglhost::ParameterInfo;

std::vector<ParameterInfo> Table() {
  std::vector<ParameterInfo> table(5);
  table[0].name = "Hue";
  table[0].type = 10;
  table[0].minimum = 0.0f;
  table[0].maximum = 1.0f;
  table[1].name = "Render_Scale";
  table[1].displayName = "Render Scale";
  table[1].type = 11;
  table[1].options = {{"Auto", 0}, {"Full", 1}, {"75%", 2}, {"50%", 3}};
  table[2].name = "Scope";
  table[2].type = 11;
  table[2].options = {{"Full Frame", 0}, {"Person", 1}};
  table[3].name = "Quality";
  table[3].type = 11;
  table[3].options = {{"Draft", 0.25f}, {"Final", 0.75f}};
  table[4].name = "Caption";
  table[4].type = 100;
  for (uint32_t i = 0; i < table.size(); ++i) {
    table[i].index = i;
    if (table[i].displayName.empty()) table[i].displayName = table[i].name;
  }
  return table;
}

TEST(ParameterAssignmentTest, FindsTheParameterAndTheValue) {
  struct Case {
    const char* assignment;
    uint32_t index;
    float value;
  };
  const Case cases[] = {
      {"Hue=0.25", 0, 0.25f},
      {"Render_Scale=2", 1, 2.0f},              // name, number
      {"Render Scale=50%", 1, 3.0f},            // display name, option text
      {"1=Full", 1, 1.0f},                      // index
      {"render_scale=auto", 1, 0.0f},           // case-insensitive, "_" as " "
      {"Scope=Full Frame", 2, 0.0f},
      {"Scope= Person ", 2, 1.0f},              // blanks around an option text
      {"Quality=Final", 3, 0.75f},              // the option's value, not its index
      {"Hue=-1e-1", 0, -0.1f},                  // out of range still goes through
  };
  const auto table = Table();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    const ffglhost::ParameterValue value = ffglhost::ResolveAssignment(table, c.assignment);
    EXPECT_EQ(value.index, c.index);
    EXPECT_FLOAT_EQ(value.number, c.value);
    EXPECT_FALSE(value.isText);
  }
}

// Plug-ins on the common SDK classes name options "1", "2", ... with the
// values 0, 1, ...: a number that is an option's name means that option.
TEST(ParameterAssignmentTest, AnOptionNamedLikeANumberIsChosenByItsName) {
  std::vector<ParameterInfo> table(1);
  table[0].name = table[0].displayName = "Steps";
  table[0].type = 11;
  table[0].options = {{"1", 0}, {"2", 1}, {"3", 2}, {"4", 3}};
  EXPECT_FLOAT_EQ(ffglhost::ResolveAssignment(table, "Steps=3").number, 2.0f);
  EXPECT_FLOAT_EQ(ffglhost::ResolveAssignment(table, "Steps=4").number, 3.0f);
  EXPECT_FLOAT_EQ(ffglhost::ResolveAssignment(table, "Steps=2.5").number, 2.5f);  // no option: the number
  // What the tool prints back resolves to the same value.
  EXPECT_EQ(ffglhost::FormatAssignment(table[0], 2.0f, ""), "Steps=3");
}

TEST(ParameterAssignmentTest, TextParametersTakeTheTextAsItIs) {
  const ffglhost::ParameterValue value = ffglhost::ResolveAssignment(Table(), "Caption=Hello = world");
  EXPECT_TRUE(value.isText);
  EXPECT_EQ(value.text, "Hello = world");
  EXPECT_EQ(value.index, 4u);
}

TEST(ParameterAssignmentTest, ExactNameWinsOverLooseMatches) {
  auto table = Table();
  table[2].name = "scope";  // "Scope" (exact) must not be ambiguous with "scope"
  table[2].displayName = "scope";
  table.push_back(table[2]);
  table.back().name = table.back().displayName = "Scope";
  table.back().index = 5;
  EXPECT_EQ(ffglhost::ResolveAssignment(table, "Scope=1").index, 5u);
  EXPECT_EQ(ffglhost::ResolveAssignment(table, "scope=1").index, 2u);
  EXPECT_THROW(ffglhost::ResolveAssignment(table, "SCOPE=1"), ffglhost::UsageError);  // two loose matches
}

TEST(ParameterAssignmentTest, MistakesNameTheProblemAndTheWayOut) {
  struct Case {
    const char* assignment;
    std::vector<const char*> mentions;
  };
  const Case cases[] = {
      {"Hue", {"expected Name=value"}},
      {"=0.5", {"expected Name=value"}},
      {"Colour=0.5", {"no parameter named \"Colour\"", "Hue, Render_Scale, Scope, Quality, Caption"}},
      {"7=0.5", {"no parameter with index 7", "0 to 4"}},
      {"Hue=abc", {"\"abc\" is not a number", "Hue="}},
      {"Hue=", {"\"\" is not a number"}},
      {"Hue=nan", {"\"nan\" is not a number"}},
      {"Hue=inf", {"\"inf\" is not a number"}},
      {"Hue=0.5x", {"\"0.5x\" is not a number"}},
      {"Scope=Half", {"\"Half\" is not an option of Scope", "\"Full Frame\", \"Person\""}},
  };
  const auto table = Table();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    try {
      ffglhost::ResolveAssignment(table, c.assignment);
      ADD_FAILURE() << "no error";
    } catch (const ffglhost::UsageError& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
      for (const char* mention : c.mentions) EXPECT_NE(message.find(mention), std::string::npos) << message;
    }
  }
}

TEST(ParameterAssignmentTest, RangeNotesOnlyForValuesOutsideTheTable) {
  const auto table = Table();
  auto note = [&](const char* assignment) {
    const auto value = ffglhost::ResolveAssignment(table, assignment);
    return ffglhost::RangeNote(table[value.index], value);
  };
  EXPECT_EQ(note("Hue=1"), "");
  EXPECT_NE(note("Hue=1.5").find("outside its range 0 .. 1"), std::string::npos);
  EXPECT_EQ(note("Quality=0.25"), "");
  EXPECT_NE(note("Quality=1").find("not the value of any of its options"), std::string::npos);
  EXPECT_EQ(note("Caption=x"), "");
}

}  // namespace

namespace {

// What the preview prints as the reproducing --set line must read back as the
// very same value: option texts for options, the shortest exact number else.
TEST(ParameterAssignmentTest, FormattedAssignmentsReadBackAsTheSameValue) {
  const std::vector<ParameterInfo> table = Table();
  struct Case {
    size_t parameter;
    float value;
    const char* text;
    const char* formatted;
  };
  const Case cases[] = {
      {0, 0.3f, "", "Hue=0.3"},
      {0, 0.0f, "", "Hue=0"},
      {0, 1.0f / 3.0f, "", "Hue=0.33333334"},
      {0, -2.5e-7f, "", "Hue=-2.5e-07"},
      {1, 3.0f, "", "Render_Scale=50%"},
      {2, 0.0f, "", "Scope=Full Frame"},
      {3, 0.75f, "", "Quality=Final"},
      {3, 0.5f, "", "Quality=0.5"},  // no option has it: the number
      {4, 0.0f, "a=b c", "Caption=a=b c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formatted);
    const std::string formatted = ffglhost::FormatAssignment(table[c.parameter], c.value, c.text);
    EXPECT_EQ(formatted, c.formatted);
    const ffglhost::ParameterValue back = ffglhost::ResolveAssignment(table, formatted);
    EXPECT_EQ(back.index, c.parameter);
    if (back.isText)
      EXPECT_EQ(back.text, c.text);
    else
      EXPECT_EQ(back.number, c.value);
  }
}

}  // namespace
