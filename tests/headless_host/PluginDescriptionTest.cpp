// Loading a plug-in library and reading what it says about itself: no GL
// context is needed for any of this.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "Fixtures.h"
#include "system/HostError.h"
#include "commands/InfoReport.h"
#include "host/PluginDescription.h"
#include "host/PluginLibrary.h"
#include "TempFolder.h"

namespace {

using ffglhost::PluginDescription;
using ffglhost::PluginLibrary;

// Each call loads the passthrough fixture again. The library goes out of scope on return, so every
// test below reads the description after its library object has gone.
PluginDescription PassthroughInfo() {
  PluginLibrary library(kivtest::FixturePlugin("passthrough"));
  return ffglhost::ReadPluginDescription(library);
}

// Every expected value here is what the passthrough fixture reports. Changing the fixture's
// records means changing these expectations.
TEST(PluginDescriptionTest, ReadsTheRecordsAndCapabilities) {
  const PluginDescription info = PassthroughInfo();
  EXPECT_EQ(info.id, "FXPT");
  EXPECT_EQ(info.name, "Fixture Pass");
  EXPECT_EQ(info.type, 0u);
  EXPECT_EQ(info.apiMajor, 2u);
  EXPECT_EQ(info.apiMinor, 1u);
  EXPECT_EQ(info.versionMajor, 1u);
  EXPECT_EQ(info.versionMinor, 2u);
  EXPECT_EQ(info.description, "A pass-through effect for tests");
  EXPECT_EQ(info.minimumInputs, 1u);
  EXPECT_EQ(info.maximumInputs, 1u);
  EXPECT_TRUE(info.supportsSetTime);
  EXPECT_FALSE(info.topLeftTextures);
}

TEST(PluginDescriptionTest, ReadsTheFullParameterTable) {
  const PluginDescription info = PassthroughInfo();
  // This is ASSERT rather than EXPECT because the loop indexes parameters 0 to 4 and would read
  // past a shorter table.
  ASSERT_EQ(info.parameters.size(), 5u);
  // There is one row per parameter, in table order. When hasDefault or hasRange is false, the
  // matching optional fields must be empty, as for the text parameter Caption.
  struct Row {
    const char* name;
    const char* displayName;
    uint32_t type;
    bool hasDefault;
    float defaultValue;
    bool hasRange;
    float minimum, maximum;
    size_t options;
  };
  // The type codes follow the JSON test below: 10 is standard, 11 is option and 100 is text.
  const Row rows[] = {
      {"Gain", "Gain", 10, true, 1.0f, true, 0.0f, 2.0f, 0},
      {"Fade_Out", "Fade Out", 10, true, 0.0f, true, 0.0f, 1.0f, 0},
      {"Scope", "Scope", 11, true, 1.0f, true, 0.0f, 1.0f, 2},
      {"Quality", "Quality", 11, true, 0.75f, true, 0.0f, 1.0f, 2},
      {"Caption", "Caption", 100, false, 0.0f, false, 0.0f, 0.0f, 0},
  };
  for (uint32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(rows[i].name);
    const ffglhost::ParameterInfo& p = info.parameters[i];
    // A parameter's index must equal its position in the table.
    EXPECT_EQ(p.index, i);
    EXPECT_EQ(p.name, rows[i].name);
    EXPECT_EQ(p.displayName, rows[i].displayName);
    EXPECT_EQ(p.type, rows[i].type);
    EXPECT_EQ(p.defaultValue.has_value(), rows[i].hasDefault);
    if (rows[i].hasDefault) {
      EXPECT_FLOAT_EQ(*p.defaultValue, rows[i].defaultValue);
    }
    EXPECT_EQ(p.minimum.has_value(), rows[i].hasRange);
    if (rows[i].hasRange) {
      // Only the presence of the minimum is checked; the maximum is then dereferenced on the
      // assumption that both ends of the range come together.
      EXPECT_FLOAT_EQ(*p.minimum, rows[i].minimum);
      EXPECT_FLOAT_EQ(*p.maximum, rows[i].maximum);
    }
    EXPECT_EQ(p.options.size(), rows[i].options);
  }
  // Option entries are spot-checked. Scope's second option has the value 1, and Quality's second,
  // "Final", has 0.75, which equals Quality's default.
  EXPECT_EQ(info.parameters[2].options[0].name, "Full Frame");
  EXPECT_FLOAT_EQ(info.parameters[2].options[1].value, 1.0f);
  EXPECT_EQ(info.parameters[3].options[1].name, "Final");
  EXPECT_FLOAT_EQ(info.parameters[3].options[1].value, 0.75f);
}

// The test searches for pieces rather than comparing the whole document. This leaves other keys
// and the layout between entries free, while each piece fixes the key order and spacing inside it.
// Whole numbers print without a decimal point, and a missing default or range prints as null.
TEST(InfoReportTest, JsonCarriesEveryColumn) {
  const std::string json = ffglhost::FormatInfoJson(PassthroughInfo());
  const char* expected[] = {
      "\"id\": \"FXPT\"",
      "\"name\": \"Fixture Pass\"",
      "\"apiVersion\": \"2.1\"",
      "\"version\": \"1.2\"",
      "\"minInputs\": 1",
      "\"supportsSetTime\": true",
      "{\"index\": 1, \"name\": \"Fade_Out\", \"displayName\": \"Fade Out\", \"type\": \"standard\", \"typeCode\": 10, "
      "\"default\": 0, \"min\": 0, \"max\": 1}",
      "{\"index\": 3, \"name\": \"Quality\", \"displayName\": \"Quality\", \"type\": \"option\", \"typeCode\": 11, "
      "\"default\": 0.75, \"min\": 0, \"max\": 1, \"options\": [{\"name\": \"Draft\", \"value\": 0.25}, "
      "{\"name\": \"Final\", \"value\": 0.75}]}",
      "\"type\": \"text\", \"typeCode\": 100, \"default\": null, \"min\": null, \"max\": null}",
  };
  // On a miss, the message shows the missing piece followed by the whole JSON.
  for (const char* piece : expected) EXPECT_NE(json.find(piece), std::string::npos) << piece << "\n" << json;
}

TEST(InfoReportTest, JsonEscapesAndNumbers) {
  EXPECT_EQ(ffglhost::JsonString("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u0001\"");
  EXPECT_EQ(ffglhost::JsonNumber(0.78f), "0.78");
  EXPECT_EQ(ffglhost::JsonNumber(20.0f), "20");
  EXPECT_EQ(ffglhost::JsonNumber(0.1f + 0.2f), "0.3");
  EXPECT_EQ(ffglhost::JsonNumber(std::nanf("")), "null");
}

// "0 .. 2" is Gain's range, and the option list prints each option as a quoted name, then = and
// its value.
TEST(InfoReportTest, TextListsEveryParameter) {
  const std::string text = ffglhost::FormatInfoText(PassthroughInfo());
  EXPECT_NE(text.find("Fixture Pass (FXPT), FFGL 2.1 effect, version 1.2"), std::string::npos) << text;
  EXPECT_NE(text.find("5 parameters"), std::string::npos);
  EXPECT_NE(text.find("Fade Out"), std::string::npos);
  EXPECT_NE(text.find("\"Full Frame\"=0, \"Person\"=1"), std::string::npos) << text;
  EXPECT_NE(text.find("0 .. 2"), std::string::npos);
}

// Each of the three failures must throw HostError with a message naming both the problem and the
// path. The cases are a missing file, a library without a plugMain export, and a text file with a
// library's extension.
TEST(PluginLibraryTest, LoadFailuresSayWhatIsWrong) {
  const kivtest::TempFolder folder;
  const std::string notALibrary = folder.File("text.so");
  // This file exists but cannot load, which separates "cannot load" from "not found".
  std::ofstream(notALibrary) << "not a shared library";
  struct Case {
    std::string path;
    const char* message;
  };
  const Case cases[] = {
      {folder.File("missing.so"), "plug-in not found: "},
      {kivtest::FixturePlugin("no_plugmain"), "is not an FFGL plug-in: it exports no plugMain"},
      {notALibrary, "cannot load "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      PluginLibrary library(c.path);
      // This line runs only if the constructor did not throw. An exception of any other type
      // escapes the catch and fails the test.
      ADD_FAILURE() << "loaded";
    } catch (const ffglhost::HostError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.path), std::string::npos) << error.what();
    }
  }
}

}  // namespace
