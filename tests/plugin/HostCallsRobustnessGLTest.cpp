// Every function code a host can send, with the inputs a careless host sends:
// nothing, zero, a small zeroed record; each with no instance, a handle the
// plug-in never gave out and a live instance. No call may crash, draw into the
// host's framebuffer or leave the context out of its default state; the
// answers are those of the FFGL interface; the live instance keeps working.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/DefaultState.h"
#include "GLObjectCensus.h"
#include "GLProbe.h"
#include "GLTest.h"
#include "LoadedPlugin.h"
#include "RawHost.h"

namespace {

using kivtest::LoadedPlugin;
using namespace ffgl;

// What a call must answer.
enum class Answer {
  Failure,     // UIntValue 0xFFFFFFFF
  Success,     // UIntValue 0
  Value,       // UIntValue == row's value
  AnyValue,    // any value but the failure pattern (a float's bits)
  Pointer,     // a non-null pointer
  Null,        // a null pointer
  NewInstance  // an instance handle, de-instantiated again by the test
};

struct CodeRow {
  uint32_t code;
  bool needsInstance;
  Answer withZero;    // null pointer or the value 0 (the same bits)
  Answer withRecord;  // a pointer to a zeroed record (an index of the code reads its low bits)
  uint32_t value = 0; // for Answer::Value
};

constexpr uint32_t kParameterCount = 22;
constexpr uint32_t kTypeOfHue = kParamStandard;
constexpr uint32_t kHueDefaultBits = 0x3F47AE14;  // 0.78f

std::vector<CodeRow> Codes() {
  using A = Answer;
  std::vector<CodeRow> rows = {
      {kGetInfo, false, A::Pointer, A::Pointer},
      {kDeinitialise, false, A::Success, A::Success},
      {kGetNumParameters, false, A::Value, A::Value, kParameterCount},
      {kGetParameterName, false, A::Pointer, A::Null},
      {kGetParameterDefault, false, A::Value, A::Failure, kHueDefaultBits},
      {kGetParameterDisplay, true, A::Pointer, A::Failure},
      {kSetParameter, true, A::Failure, A::Success},
      {kGetParameter, true, A::AnyValue, A::Failure},
      {kGetPluginCaps, false, A::Value, A::Value, 0},
      {kGetExtendedInfo, false, A::Pointer, A::Pointer},
      {kGetParameterType, false, A::Value, A::Failure, kTypeOfHue},
      {kGetInputStatus, true, A::Value, A::Failure, 1},
      {kProcessOpenGL, true, A::Failure, A::Failure},
      {kInstantiateGL, false, A::Failure, A::NewInstance},
      {kDeInstantiateGL, true, A::Success, A::Success},
      {kSetTime, true, A::Failure, A::Success},
      {kConnect, true, A::Success, A::Success},
      {kDisconnect, true, A::Success, A::Success},
      {kResize, true, A::Failure, A::Success},
      {kGetNumElements, false, A::Value, A::Failure, 0},
      {kGetParameterUsage, false, A::Value, A::Failure, kUsageStandard},
      {kGetPluginShortName, false, A::Null, A::Null},
      {kInitialise, false, A::Success, A::Success},
      {kGetElementName, false, A::Failure, A::Failure},  // parameter 0 has no elements
      {kGetElementValue, false, A::Failure, A::Failure},
      {kSetElementValue, true, A::Failure, A::Failure},
      {kSetBeatInfo, true, A::Failure, A::Success},
      {kSetHostInfo, true, A::Failure, A::Success},
      {kSetSampleRate, true, A::Success, A::Success},
      {kGetRange, false, A::Failure, A::Success},
      {kGetThumbnail, false, A::Failure, A::Failure},
      {kGetNumFileExtensions, false, A::Value, A::Failure, 0},
      {kGetFileExtension, false, A::Failure, A::Failure},
      {kGetParameterVisibility, false, A::Value, A::Failure, 1},
      {kGetParameterEvents, true, A::Failure, A::Success},
      {kGetNumElementSeparators, false, A::Value, A::Failure, 0},
      {kGetElementSeparator, false, A::Failure, A::Failure},
      {kEnablePluginCap, true, A::Failure, A::Failure},
      {kGetParameterGroup, false, A::Failure, A::Success},  // copies nothing into a zero-sized buffer
      {kGetParameterDisplayName, false, A::Failure, A::Success},
  };
  // Retired codes and everything beyond 51.
  for (uint32_t code : {1u, 3u, 11u, 12u, 14u, 24u, 25u, 26u, 27u, 28u, 29u, 30u})
    rows.push_back({code, false, A::Failure, A::Failure});
  for (uint32_t code = 52; code <= 60; ++code) rows.push_back({code, false, A::Failure, A::Failure});
  return rows;
}

// Codes whose input is a number, not a record: a host may leave the upper
// half of the 64-bit input unset, and the answer must not change.
bool TakesValue(uint32_t code) {
  switch (code) {
    case kGetParameterName:
    case kGetParameterDefault:
    case kGetParameterDisplay:
    case kGetParameter:
    case kGetPluginCaps:
    case kGetParameterType:
    case kGetInputStatus:
    case kGetNumElements:
    case kGetParameterUsage:
    case kSetSampleRate:
    case kGetNumFileExtensions:
    case kGetParameterVisibility:
    case kGetNumElementSeparators:
    case kEnablePluginCap: return true;
    default: return false;
  }
}

class HostCallsRobustnessGLTest : public kivtest::GLTest {
 protected:
  void SetUp() override {
    kivtest::GLTest::SetUp();
    ASSERT_TRUE(plugin.valid()) << plugin.error();
    host_ = std::make_unique<kivtest::RawHost>(kWidth, kHeight);
    beforePlugin_ = kivtest::GLObjectCensus::Take();
  }
  void TearDown() override {
    host_.reset();
    kivtest::GLTest::TearDown();
  }

  static constexpr uint32_t kWidth = 8;
  static constexpr uint32_t kHeight = 8;
  const LoadedPlugin& plugin = kivtest::BuiltPlugin();
  std::unique_ptr<kivtest::RawHost> host_;
  kivtest::GLObjectCensus beforePlugin_;
};

TEST_F(HostCallsRobustnessGLTest, EveryCodeWithNullZeroAndZeroedRecordInputs) {
  FFInstanceID live = host_->Instantiate();
  ASSERT_NE(live, nullptr);
  ASSERT_EQ(host_->Frame(live), kSuccess);
  int unknownObject = 0;  // a handle the plug-in never gave out
  alignas(16) unsigned char record[64];

  enum class Handle { None, Unknown, Live };
  host_->ClearHost(0.25f);
  for (const CodeRow& row : Codes()) {
    for (Handle handle : {Handle::None, Handle::Unknown, Handle::Live}) {
      for (bool withRecord : {false, true}) {
        for (bool dirtyUpperHalf : {false, true}) {
          if (dirtyUpperHalf && (withRecord || !TakesValue(row.code))) continue;
          SCOPED_TRACE("code " + std::to_string(row.code) + ", instance " +
                       (handle == Handle::None ? "null" : handle == Handle::Unknown ? "unknown" : "live") +
                       (withRecord ? ", zeroed record" : dirtyUpperHalf ? ", 0 in the lower half" : ", null / 0"));
          std::memset(record, 0, sizeof record);
          FFMixed input;
          input.PointerValue = withRecord ? record : nullptr;
          if (dirtyUpperHalf) {
            const uint64_t bits = 0xDEADBEEF00000000ull;
            std::memcpy(&input, &bits, sizeof bits);
            input.UIntValue = 0;
          }
          FFInstanceID instance = handle == Handle::None ? nullptr : handle == Handle::Unknown ? &unknownObject : live;

          const FFMixed result = plugin.Call(row.code, input, instance);
          EXPECT_EQ(ffglhost::CheckDefaultState(host_->bindings), "");

          Answer expected = withRecord ? row.withRecord : row.withZero;
          if (row.needsInstance && handle != Handle::Live) expected = Answer::Failure;
          switch (expected) {
            case Answer::Failure: EXPECT_EQ(result.UIntValue, kFailure); break;
            case Answer::Success: EXPECT_EQ(result.UIntValue, kSuccess); break;
            case Answer::Value: EXPECT_EQ(result.UIntValue, row.value); break;
            case Answer::AnyValue: EXPECT_NE(result.UIntValue, kFailure); break;
            case Answer::Pointer: EXPECT_NE(result.PointerValue, nullptr); break;
            case Answer::Null: EXPECT_EQ(result.PointerValue, nullptr); break;
            case Answer::NewInstance: {
              ASSERT_NE(result.UIntValue, kFailure);
              ASSERT_NE(result.PointerValue, nullptr);
              host_->Adopt(result.PointerValue);
              EXPECT_NE(result.PointerValue, live);
              // Created with a 0 x 0 viewport: it still renders a frame.
              EXPECT_EQ(host_->Frame(result.PointerValue), kSuccess);
              host_->ClearHost(0.25f);
              EXPECT_EQ(host_->DeInstantiate(result.PointerValue), kSuccess);
              break;
            }
          }
          if (row.code == kDeInstantiateGL && handle == Handle::Live) {  // gone: a new live instance
            host_->Forget(live);
            EXPECT_EQ(host_->Frame(live), kFailure) << "a destroyed instance answered";
            live = host_->Instantiate();
            ASSERT_NE(live, nullptr);
          }
          EXPECT_EQ(host_->HostPictureChange(0.25f), "") << "a call drew into the host's framebuffer";
        }
      }
    }
  }

  // The live instance went through every call (a 0 x 0 resize included) and still renders.
  EXPECT_EQ(host_->Frame(live), kSuccess);
  EXPECT_NE(host_->HostPictureChange(0.25f), "") << "the frame drew nothing";
  EXPECT_EQ(host_->DeInstantiate(live), kSuccess);
  EXPECT_EQ(ffglhost::CheckDefaultState(host_->bindings), "");
  EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(beforePlugin_), "") << "left behind";
}

TEST_F(HostCallsRobustnessGLTest, FramesWithUnusableInputFailAndKeepTheHostPicture) {
  FFInstanceID instance = host_->Instantiate();
  ASSERT_NE(instance, nullptr);
  const auto with = [this](void (*change)(FFGLTextureStruct&)) {
    FFGLTextureStruct texture = host_->inputRecord;
    change(texture);
    return texture;
  };
  FFGLTextureStruct textures[] = {
      with([](FFGLTextureStruct& t) { t.Handle = 0; }),
      with([](FFGLTextureStruct& t) { t.Width = 0; }),
      with([](FFGLTextureStruct& t) { t.Height = 0; }),
      with([](FFGLTextureStruct& t) { t.Width = t.Height = 0; }),
      with([](FFGLTextureStruct& t) { t.HardwareWidth = 0; }),
      with([](FFGLTextureStruct& t) { t.HardwareHeight = 0; }),
      with([](FFGLTextureStruct& t) { t.Handle = 4242; }),
  };
  const char* const names[] = {"texture 0", "width 0",           "height 0",
                               "size 0",    "hardware width 0",  "hardware height 0",
                               "a name that is no texture"};
  for (size_t i = 0; i < std::size(textures); ++i) {
    SCOPED_TRACE(names[i]);
    FFGLTextureStruct* inputs[] = {&textures[i]};
    ProcessOpenGLStruct frame{1, inputs, host_->target().framebuffer()};
    host_->ClearHost(0.25f);
    EXPECT_EQ(host_->Frame(instance, &frame), kFailure);
    EXPECT_EQ(host_->HostPictureChange(0.25f), "");
  }
  FFGLTextureStruct* nullFirst[] = {nullptr, &host_->inputRecord};
  const struct {
    const char* name;
    ProcessOpenGLStruct frame;
  } records[] = {
      {"null array", {1, nullptr, host_->target().framebuffer()}},
      {"null first pointer", {2, nullFirst, host_->target().framebuffer()}},
      {"no inputs", {0, nullFirst + 1, host_->target().framebuffer()}},
  };
  for (auto r : records) {
    SCOPED_TRACE(r.name);
    host_->ClearHost(0.25f);
    EXPECT_EQ(host_->Frame(instance, &r.frame), kFailure);
    EXPECT_EQ(host_->HostPictureChange(0.25f), "");
  }
  host_->ClearHost(0.25f);
  EXPECT_EQ(host_->Frame(instance), kSuccess) << "a good frame after bad ones";
  EXPECT_NE(host_->HostPictureChange(0.25f), "");
  EXPECT_EQ(host_->DeInstantiate(instance), kSuccess);
  EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(beforePlugin_), "");
}

// Viewports a host should not send: whatever the frame answers, it must not
// crash, leave a GL error or the context changed, or draw when it fails; a
// sensible resize afterwards renders again.
TEST_F(HostCallsRobustnessGLTest, OddViewportsNeverHurtTheHost) {
  FFInstanceID instance = host_->Instantiate();
  ASSERT_NE(instance, nullptr);
  const FFGLViewportStruct viewports[] = {
      {0, 0, 0, 0},           {0, 0, 1, 0xFFFFFFFFu}, {0, 0, 0xFFFFFFFFu, 1},
      {0, 0, 1, 100000},      {0xFFFFFFFFu, 0xFFFFFFFFu, kWidth, kHeight},
  };
  for (const FFGLViewportStruct& viewport : viewports) {
    SCOPED_TRACE(std::to_string(viewport.width) + " x " + std::to_string(viewport.height) + " at " +
                 std::to_string(viewport.x) + ", " + std::to_string(viewport.y));
    EXPECT_EQ(plugin.CallRecord(kResize, &viewport, instance), kSuccess);
    host_->ClearHost(0.25f);
    if (host_->Frame(instance) != kSuccess) {
      EXPECT_EQ(host_->HostPictureChange(0.25f), "");
    }
  }
  FFGLViewportStruct sensible{0, 0, kWidth, kHeight};
  EXPECT_EQ(plugin.CallRecord(kResize, &sensible, instance), kSuccess);
  EXPECT_EQ(host_->Frame(instance), kSuccess);
  EXPECT_EQ(host_->DeInstantiate(instance), kSuccess);
  EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(beforePlugin_), "");
}

}  // namespace
