// The built plug-in as a host sees it before any instance exists: exports,
// registration, capabilities, the parameter table, and bad host input.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GLTest.h"
#include "LoadedPlugin.h"

namespace {

using kivtest::LoadedPlugin;
using namespace ffgl;

// A function-local static loads the library once, on first use, and every test after that shares
// it.
const LoadedPlugin& Plugin() {
  static LoadedPlugin plugin(kivtest::BuildPath("KIV_PLUGIN"));
  return plugin;
}

class PluginTest : public ::testing::Test {
 protected:
  // Each test fails with the loader's error rather than calling into an unloaded library.
  void SetUp() override { ASSERT_TRUE(Plugin().valid()) << Plugin().error(); }
  const LoadedPlugin& plugin = Plugin();
};

// One expected row of the plug-in's parameter table.
struct ParamRow {
  const char* name;
  const char* display;
  uint32_t type;
  float defaultValue;
  float max;  // option lists: their last index
  std::vector<const char*> options;
};

// The rows are in the plug-in's own order, so a row's position is its parameter index: Hue is 0
// and Render_Scale is 21, 22 rows in all.
const std::vector<ParamRow>& LumivaneParams() {
  static const std::vector<ParamRow> rows = {
      {"Hue", "Hue", kParamStandard, 0.78f, 1, {}},
      {"Amount", "Amount", kParamStandard, 0.8f, 1, {}},
      {"Reach", "Reach", kParamStandard, 0.6f, 1, {}},
      {"Rate", "Rate", kParamStandard, 4.0f, 20, {}},
      {"Keep", "Keep", kParamStandard, 0.9f, 1, {}},
      {"Volume_3D", "Volume 3D", kParamStandard, 0.0f, 1, {}},
      {"Mix", "Mix", kParamStandard, 1.0f, 1, {}},
      {"Motion_Mode", "Motion Mode", kParamOption, 0.0f, 1, {"No Motion", "Motion"}},
      {"Motion", "Motion", kParamStandard, 1.0f, 1, {}},
      {"Motion_Sens", "Motion Sens", kParamStandard, 0.6f, 1, {}},
      {"Motion_Decay", "Motion Decay", kParamStandard, 0.92f, 0.99f, {}},
      {"Studio_3D", "Studio 3D", kParamStandard, 0.0f, 1, {}},
      {"Debris", "Debris", kParamStandard, 0.35f, 1, {}},
      {"Collide", "Collide", kParamStandard, 1.0f, 1, {}},
      {"Ground", "Ground", kParamStandard, 1.0f, 1, {}},
      {"Material",
       "Material",
       kParamOption,
       0.0f,
       11,
       {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire", "Light", "Sparks",
        "Sand Dust", "Digital"}},
      {"Edge_Smooth", "Edge Smooth", kParamStandard, 0.8f, 1, {}},
      {"Inertia", "Inertia", kParamStandard, 1.0f, 2, {}},
      {"Scope", "Scope", kParamOption, 1.0f, 1, {"Full Frame", "Person"}},
      {"Mask_Source", "Mask Source", kParamOption, 0.0f, 1, {"Alpha (KivAlpha)", "Luma Key"}},
      {"Luma_Key", "Luma Key", kParamStandard, 0.12f, 1, {}},
      {"Render_Scale", "Render Scale", kParamOption, 0.0f, 3, {"Auto", "Full", "75%", "50%"}},
  };
  return rows;
}

// The 64-byte buffer is filled with '#' before the call, so any byte the plug-in did not write
// still reads '#'. maxToWrite tells the plug-in how much room it has, and the plug-in's answer is
// passed back through result when asked.
std::string CopiedString(const LoadedPlugin& plugin, uint32_t code, uint32_t index, uint32_t maxToWrite,
                         uint32_t* result = nullptr) {
  std::array<char, 64> buffer;
  buffer.fill('#');
  GetStringStructTagged request{index, {buffer.data(), maxToWrite}};
  const uint32_t answer = plugin.CallRecord(code, &request);
  if (result) *result = answer;
  // The first 63 bytes are returned with any NUL the plug-in wrote kept in place, so callers can
  // see exactly where writing stopped.
  return std::string(buffer.data(), buffer.size()).substr(0, buffer.size() - 1);
}

TEST_F(PluginTest, ExportsOnlyTheTwoEntryPoints) {
  // A non-null address shows the loader resolved the logging export.
  EXPECT_NE(plugin.setLogCallback(), nullptr);
  // Only defined dynamic symbols are listed. Standard error is discarded, so a missing nm shows up
  // as empty output rather than as stray lines.
  const std::string command = "nm -D --defined-only '" + kivtest::BuildPath("KIV_PLUGIN") + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get())) {
    std::string text(line);
    // The symbol name is the last space-separated field of each nm line.
    const size_t last = text.find_last_of(' ');
    std::string symbol = text.substr(last + 1);
    // The trailing newline, and a carriage return if present, are stripped so the names compare
    // exactly.
    symbol.erase(symbol.find_last_not_of("\r\n") + 1);
    exported.insert(symbol);
  }
  // An empty set is read as nm being unavailable and the test is skipped, since popen succeeds
  // even when the command does not exist.
  if (exported.empty()) GTEST_SKIP() << "nm is not available";
  // The set must hold exactly these two names: any extra export fails the test.
  EXPECT_EQ(exported, (std::set<std::string>{"plugMain", "SetLogCallback"}));
}

// The library loads wherever GL does: it needs the GL libraries (EGL, GLX or
// libGL themselves) and the C and C++ runtime, nothing else. Its GL loader
// (GLEW) is linked in, its symbols hidden: a host that brings its own GLEW
// shares nothing with ours.
TEST_F(PluginTest, NeedsOnlyTheGLLibrariesAndTheRuntime) {
#ifdef _WIN32
  GTEST_SKIP() << "an ELF check; the DLL's imports are checked by scripts/test-windows.sh";
#endif
  // Standard error is merged in, so a readelf failure produces lines without NEEDED entries rather
  // than silence.
  const std::string command = "readelf -d '" + kivtest::BuildPath("KIV_PLUGIN") + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::vector<std::string> needed;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get())) {
    const std::string text(line);
    const size_t open = text.find("Shared library: [");
    // Only NEEDED lines that carry a bracketed library name are used. The name is the text between
    // the opening bracket and the next closing one.
    if (text.find("(NEEDED)") == std::string::npos || open == std::string::npos) continue;
    const size_t start = open + std::strlen("Shared library: [");
    needed.push_back(text.substr(start, text.find(']', start) - start));
  }
  // Unlike the nm check, an empty list fails instead of skipping.
  ASSERT_FALSE(needed.empty()) << "readelf -d listed no needed library (is binutils installed?)";
  const char* const allowed[] = {"libGL.so.", "libOpenGL.so.", "libEGL.so.", "libGLX.so.", "libstdc++.so.",
                                 "libm.so.",  "libgcc_s.so.",  "libc.so.",   "ld-linux"};
  for (const std::string& library : needed) {
    // A needed library with GLEW in its name means the loader was linked dynamically.
    EXPECT_EQ(library.find("GLEW"), std::string::npos) << library << ": GLEW must be linked in";
    bool known = false;
    // Each library must start with one of the allowed prefixes. Calling rfind at position 0 tests
    // for a prefix only.
    for (const char* prefix : allowed) known = known || library.rfind(prefix, 0) == 0;
    EXPECT_TRUE(known) << "the plug-in needs " << library;
  }
}

TEST_F(PluginTest, InfoRecordsAnswerTheRegistration) {
  const auto* info = static_cast<const PluginInfoStruct*>(plugin.Call(kGetInfo).PointerValue);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->APIMajorVersion, 2u);
  EXPECT_EQ(info->APIMinorVersion, 1u);
  // The unique ID is four bytes with no terminator, so exactly four are compared.
  EXPECT_EQ(std::string(info->PluginUniqueID, 4), "7KM4");
  const char expectedName[16] = "Kiv Lumivane";  // the rest of the 16 bytes NUL
  // All 16 bytes are compared, so the padding after the name must be NUL as well.
  EXPECT_EQ(std::string(info->PluginName, 16), std::string(expectedName, 16));
  EXPECT_EQ(info->PluginType, static_cast<uint32_t>(kTypeEffect));

  const auto* extended = static_cast<const PluginExtendedInfoStruct*>(plugin.Call(kGetExtendedInfo).PointerValue);
  ASSERT_NE(extended, nullptr);
  EXPECT_EQ(extended->PluginMajorVersion, 1u);
  EXPECT_EQ(extended->PluginMinorVersion, 0u);
  ASSERT_NE(extended->Description, nullptr);
  ASSERT_NE(extended->About, nullptr);
  // Description and About must be present as empty strings, not null pointers.
  EXPECT_STREQ(extended->Description, "");
  EXPECT_STREQ(extended->About, "");
  EXPECT_EQ(extended->FreeFrameExtendedDataSize, 0u);
  // The short-name call returns a null pointer.
  EXPECT_EQ(plugin.Call(kGetPluginShortName).PointerValue, nullptr);
}

TEST_F(PluginTest, CapabilitiesOfAOneInputEffect) {
  const struct {
    uint32_t capability;
    uint32_t answer;
  } cases[] = {{kCapSetTime, 1},
               {kCapMinInputs, 1},
               {kCapMaxInputs, 1},
               {kCapTopLeftTextureOrientation, 0},
               {0, 0},
               {1, 0},
               {12, 0},
               {99, 0}};
  // Only setting time and one minimum and one maximum input are answered with 1. Top-left texture
  // orientation and the other codes listed answer 0.
  for (const auto& c : cases) EXPECT_EQ(plugin.CallValue(kGetPluginCaps, c.capability), c.answer) << c.capability;
}

TEST_F(PluginTest, ParameterTableListsTheEffectsSevenThenTheFrameworksFifteen) {
  // The plug-in is initialised first, so the table read is the one a host sees after initialising.
  EXPECT_EQ(plugin.CallValue(kInitialise), kSuccess);
  const auto& rows = LumivaneParams();
  ASSERT_EQ(plugin.CallValue(kGetNumParameters), rows.size());
  for (uint32_t i = 0; i < rows.size(); ++i) {
    const ParamRow& row = rows[i];
    SCOPED_TRACE(row.name);
    const auto* name = static_cast<const char*>(plugin.Call(kGetParameterName, ffglhost::MixedValue(i)).PointerValue);
    ASSERT_NE(name, nullptr);
    char expected[16] = {};
    // The expected name is padded with NULs to 16 bytes, and all 16 are compared with the
    // plug-in's field.
    std::memcpy(expected, row.name, strnlen(row.name, 16));
    EXPECT_EQ(std::string(name, 16), std::string(expected, 16));
    // With room for 63 bytes, the display text must be followed directly by '#'. The copy
    // therefore writes no terminator after the text.
    EXPECT_EQ(CopiedString(plugin, kGetParameterDisplayName, i, 63).substr(0, std::strlen(row.display) + 1),
              std::string(row.display) + "#");
    EXPECT_EQ(plugin.CallValue(kGetParameterType, i), row.type);
    EXPECT_EQ(ffglhost::FloatFromBits(plugin.CallValue(kGetParameterDefault, i)), row.defaultValue);
    // The range is preset to -1 so an answer that left it untouched would fail the checks below.
    GetRangeStruct range{i, {-1, -1}};
    EXPECT_EQ(plugin.CallRecord(kGetRange, &range), kSuccess);
    EXPECT_EQ(range.range.min, 0.0f);
    EXPECT_EQ(range.range.max, row.max);
    EXPECT_EQ(plugin.CallValue(kGetParameterVisibility, i), 1u);
    EXPECT_EQ(plugin.CallValue(kGetParameterUsage, i), static_cast<uint32_t>(kUsageStandard));
    uint32_t groupResult = 0;
    // The group copy reports success but leaves the buffer's first byte as '#', so no group text
    // was written.
    EXPECT_EQ(CopiedString(plugin, kGetParameterGroup, i, 63, &groupResult)[0], '#');  // no group, nothing written
    EXPECT_EQ(groupResult, kSuccess);
    ASSERT_EQ(plugin.CallValue(kGetNumElements, i), row.options.size());
    for (uint32_t e = 0; e < row.options.size(); ++e) {
      GetElementStruct element{i, e};
      const auto* option =
          static_cast<const char*>(plugin.Call(kGetElementName, ffglhost::MixedPointer(&element)).PointerValue);
      ASSERT_NE(option, nullptr);
      EXPECT_STREQ(option, row.options[e]);
      // Each option's value is its own index as a float, for example Material's "Sparks" at
      // element 9 gives 9.0.
      EXPECT_EQ(ffglhost::FloatFromBits(plugin.CallRecord(kGetElementValue, &element)), static_cast<float>(e));
    }
  }
}

TEST_F(PluginTest, DisplayNameCopyWritesAtMostMaxToWriteWithoutTerminator) {
  const uint32_t renderScale = 21;
  uint32_t result = 0;
  // With room for 6 bytes, "Render Scale" comes back as exactly "Render", followed by untouched
  // '#' bytes.
  EXPECT_EQ(CopiedString(plugin, kGetParameterDisplayName, renderScale, 6, &result).substr(0, 8), "Render##");
  EXPECT_EQ(result, kSuccess);
  // With no room, nothing is written and the call still succeeds.
  EXPECT_EQ(CopiedString(plugin, kGetParameterDisplayName, renderScale, 0, &result).substr(0, 2), "##");
  EXPECT_EQ(result, kSuccess);
  GetStringStructTagged nowhere{renderScale, {nullptr, 16}};
  // A null destination fails even though it claims room for 16 bytes.
  EXPECT_EQ(plugin.CallRecord(kGetParameterDisplayName, &nowhere), kFailure);
}

TEST_F(PluginTest, OutOfRangeIndicesFail) {
  const uint32_t count = plugin.CallValue(kGetNumParameters);
  // The indices cover one past the table, two past, and the largest 32-bit value, so an index + 1
  // wrapping to 0 would still be caught.
  for (uint32_t index : {count, count + 1, 0xFFFFFFFFu}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(plugin.Call(kGetParameterName, ffglhost::MixedValue(index)).PointerValue, nullptr);
    for (uint32_t code : {kGetParameterDefault, kGetParameterType, kGetNumElements, kGetParameterUsage,
                          kGetParameterVisibility, kGetNumFileExtensions, kGetNumElementSeparators})
      EXPECT_EQ(plugin.CallValue(code, index), kFailure) << code;
    GetRangeStruct range{index, {-7, -7}};
    EXPECT_EQ(plugin.CallRecord(kGetRange, &range), kFailure);
    // A refused range request must leave the caller's record as it was.
    EXPECT_EQ(range.range.min, -7.0f);  // untouched
    uint32_t result = 0;
    // Nothing is written into the display-name buffer for a refused index.
    EXPECT_EQ(CopiedString(plugin, kGetParameterDisplayName, index, 16, &result)[0], '#');
    EXPECT_EQ(result, kFailure);
    CopiedString(plugin, kGetParameterGroup, index, 16, &result);
    EXPECT_EQ(result, kFailure);
  }
  const uint32_t material = 15;
  // Material has elements 0 to 11, so 12 is one past its list. The second record names a parameter
  // that does not exist.
  for (GetElementStruct element : {GetElementStruct{material, 12}, GetElementStruct{count, 0}}) {
    EXPECT_EQ(plugin.CallRecord(kGetElementName, &element), kFailure);
    EXPECT_EQ(plugin.CallRecord(kGetElementValue, &element), kFailure);
  }
  const uint32_t hue = 0;  // not an option list: no elements
  GetElementStruct element{hue, 0};
  EXPECT_EQ(plugin.CallRecord(kGetElementName, &element), kFailure);
}

TEST_F(PluginTest, RetiredAndUnknownCodesFail) {
  // Each of these code numbers must be refused with no instance and no input, and so must the
  // thumbnail call.
  for (uint32_t code : {1u, 3u, 11u, 12u, 14u, 24u, 25u, 26u, 27u, 28u, 29u, 30u, 52u, 100u, 0xFFFFFFFFu})
    EXPECT_EQ(plugin.CallValue(code), kFailure) << code;
  EXPECT_EQ(plugin.CallValue(kGetThumbnail), kFailure);
}

TEST_F(PluginTest, NullRecordsFail) {
  // Each call that reads a record must refuse a null one, instantiation included.
  for (uint32_t code :
       {kGetElementName, kGetElementValue, kGetRange, kGetParameterGroup, kGetParameterDisplayName, kInstantiateGL})
    EXPECT_EQ(plugin.CallRecord(code, nullptr), kFailure) << code;
}

// Every call that needs an instance fails without one, and a handle the
// plug-in never gave out is refused without being touched.
TEST_F(PluginTest, InstanceCallsRefuseMissingAndForeignHandles) {
  // A handle pointing at memory that would crash or corrupt if dereferenced as an instance.
  alignas(16) static const unsigned char poison[256] = {};
  // The three handles are null, a zero-filled buffer the plug-in never handed out, and a small
  // address that cannot be dereferenced.
  const FFInstanceID handles[] = {nullptr, const_cast<unsigned char*>(poison), reinterpret_cast<FFInstanceID>(0x10)};
  SetParameterStruct set{0, ffglhost::MixedValue(ffglhost::BitsFromFloat(0.5f))};
  double seconds = 1.0;
  SetBeatInfoStruct beat{120.0f, 0.5f};
  FFGLViewportStruct viewport{0, 0, 8, 8};
  ProcessOpenGLStruct frame{0, nullptr, 0};
  SetHostInfoStruct host{"test", "1"};
  GetParamEventsStruct events{0, nullptr};
  SetElementValueStruct element{15, 0, ffglhost::MixedValue(0)};
  const struct {
    uint32_t code;
    FFMixed input;
  } calls[] = {
      {kGetParameterDisplay, ffglhost::MixedValue(0)},
      {kSetParameter, ffglhost::MixedPointer(&set)},
      {kGetParameter, ffglhost::MixedValue(0)},
      {kGetInputStatus, ffglhost::MixedValue(0)},
      {kProcessOpenGL, ffglhost::MixedPointer(&frame)},
      {kDeInstantiateGL, ffglhost::MixedValue(0)},
      {kSetTime, ffglhost::MixedPointer(&seconds)},
      {kConnect, ffglhost::MixedValue(0)},
      {kDisconnect, ffglhost::MixedValue(0)},
      {kResize, ffglhost::MixedPointer(&viewport)},
      {kSetElementValue, ffglhost::MixedPointer(&element)},
      {kSetBeatInfo, ffglhost::MixedPointer(&beat)},
      {kSetHostInfo, ffglhost::MixedPointer(&host)},
      {kSetSampleRate, ffglhost::MixedValue(44100)},
      {kGetParameterEvents, ffglhost::MixedPointer(&events)},
      {kEnablePluginCap, ffglhost::MixedValue(kCapSetTime)},
  };
  // Every call is tried with every handle, 48 calls in all. Each must answer failure without the
  // process crashing.
  for (FFInstanceID handle : handles)
    for (const auto& call : calls)
      EXPECT_EQ(plugin.Call(call.code, call.input, handle).UIntValue, kFailure)
          << "code " << call.code << " handle " << handle;
}

TEST_F(PluginTest, LogCallbackIsStored) {
  ASSERT_NE(plugin.setLogCallback(), nullptr);
  // A captureless lambda converts to the plain function pointer the export takes. Setting it and
  // then clearing it with null must both return normally.
  plugin.setLogCallback()([](char*) {});
  plugin.setLogCallback()(nullptr);
  // The test passes as long as neither call crashes.
  SUCCEED();
}

}  // namespace
