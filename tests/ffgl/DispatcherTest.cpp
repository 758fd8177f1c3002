// The dispatch behind plugMain with registrations of its own: the prototype's
// life, and failures of the registration or the factory reaching the host as
// failures, never as exceptions.
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/PluginLibrary.h"
#include "TestPlugins.h"
#include "ffgl/Dispatcher.h"

namespace {

using namespace ffgl;

using ffglhost::MixedPointer;
using ffglhost::MixedValue;

// Global so the factory can count its calls; the test that relies on it sets it to zero first.
int constructed = 0;

// Each call builds a fresh EveryKindEffect, so the count shows how many prototypes the dispatcher
// made.
CFFGLPlugin* CountingFactory() {
  ++constructed;
  return new ffgltest::EveryKindEffect;
}
// The two ways a factory fails, a null result and an exception, must both reach the host as
// kFailure.
CFFGLPlugin* NullFactory() { return nullptr; }
CFFGLPlugin* ThrowingFactory() { throw std::runtime_error("no memory"); }

// Only the factory varies between registrations; the name is longer than the 16 bytes the info
// record can hold.
PluginInfo Registration(PluginFactory factory) {
  return PluginInfo{factory, "TEST", "A Name Longer Than Sixteen", 2, 1, 3, 4, kTypeEffect, nullptr, nullptr};
}

// GetInfo is answered from the registration alone; once Initialise succeeds exactly one object has
// been built, Deinitialise drops it, and later calls build a second.
TEST(DispatcherTest, PrototypeIsMadeOnceOnDemandAndGoesAtDeinitialise) {
  constructed = 0;
  const PluginInfo info = Registration(CountingFactory);
  Dispatcher dispatcher(&info);
  EXPECT_FALSE(dispatcher.HasPrototype());
  EXPECT_EQ(dispatcher.Call(kGetInfo, MixedValue(0), nullptr).PointerValue != nullptr, true);
  EXPECT_EQ(constructed, 0) << "the info record needs no prototype";

  // EveryKindEffect has 16 parameters, and the one at index 2 is boolean.
  EXPECT_EQ(dispatcher.Call(kGetNumParameters, MixedValue(0), nullptr).UIntValue, 16u);
  EXPECT_EQ(dispatcher.Call(kGetParameterType, MixedValue(2), nullptr).UIntValue, static_cast<uint32_t>(kParamBoolean));
  EXPECT_EQ(dispatcher.Call(kInitialise, MixedValue(0), nullptr).UIntValue, kSuccess);
  EXPECT_EQ(constructed, 1);

  EXPECT_EQ(dispatcher.Call(kDeinitialise, MixedValue(0), nullptr).UIntValue, kSuccess);
  EXPECT_FALSE(dispatcher.HasPrototype());
  EXPECT_EQ(dispatcher.Call(kInitialise, MixedValue(0), nullptr).UIntValue, kSuccess);
  EXPECT_EQ(dispatcher.Call(kGetNumParameters, MixedValue(0), nullptr).UIntValue, 16u);
  EXPECT_EQ(constructed, 2);
}

TEST(DispatcherTest, InfoRecordCutsTheNameAtSixteenBytes) {
  const PluginInfo info = Registration(CountingFactory);
  Dispatcher dispatcher(&info);
  const auto* record =
      static_cast<const PluginInfoStruct*>(dispatcher.Call(kGetInfo, MixedValue(0), nullptr).PointerValue);
  ASSERT_NE(record, nullptr);
  // Read with an explicit length of 16, since a cut name fills the whole field.
  EXPECT_EQ(std::string(record->PluginName, 16), "A Name Longer Th");
  EXPECT_EQ(std::string(record->PluginUniqueID, 4), "TEST");
  const auto* extended = static_cast<const PluginExtendedInfoStruct*>(
      dispatcher.Call(kGetExtendedInfo, MixedValue(0), nullptr).PointerValue);
  ASSERT_NE(extended, nullptr);
  EXPECT_EQ(extended->PluginMajorVersion, 3u);
  EXPECT_STREQ(extended->Description, "") << "a missing text reads as empty, never as null";
}

// No registration, a null factory, a throwing factory and no factory at all: every call fails with
// kFailure or a null pointer instead of throwing, Deinitialise still succeeds and no instance is
// left.
TEST(DispatcherTest, MissingRegistrationOrFactoryFailsEverywhere) {
  const PluginInfo nullFactory = Registration(NullFactory);
  const PluginInfo throwingFactory = Registration(ThrowingFactory);
  const PluginInfo noFactory = Registration(nullptr);
  FFGLViewportStruct viewport{0, 0, 8, 8};
  for (const PluginInfo* info : {static_cast<const PluginInfo*>(nullptr), &nullFactory, &throwingFactory, &noFactory}) {
    Dispatcher dispatcher(info);
    EXPECT_EQ(dispatcher.Call(kInitialise, MixedValue(0), nullptr).UIntValue, kFailure);
    EXPECT_EQ(dispatcher.Call(kGetNumParameters, MixedValue(0), nullptr).UIntValue, kFailure);
    EXPECT_EQ(dispatcher.Call(kGetParameterName, MixedValue(0), nullptr).PointerValue, nullptr);
    EXPECT_EQ(dispatcher.Call(kGetPluginCaps, MixedValue(kCapMinInputs), nullptr).UIntValue, kFailure);
    EXPECT_EQ(dispatcher.Call(kInstantiateGL, MixedPointer(&viewport), nullptr).UIntValue, kFailure);
    EXPECT_EQ(dispatcher.Call(kDeinitialise, MixedValue(0), nullptr).UIntValue, kSuccess);
    EXPECT_EQ(dispatcher.LiveInstanceCount(), 0u);
  }
  // Without a registration even the info records cannot be built.
  Dispatcher unregistered(nullptr);
  EXPECT_EQ(unregistered.Call(kGetInfo, MixedValue(0), nullptr).UIntValue, kFailure);
  EXPECT_EQ(unregistered.Call(kGetExtendedInfo, MixedValue(0), nullptr).UIntValue, kFailure);
}

// An instance that refuses its defaults is deleted before any GL work.
class RefusesDefaults : public ffgltest::EveryKindEffect {
 public:
  // Refusing only index 5 lets every other default succeed, so the failure is pinned to that one
  // parameter.
  FFResult SetFloatParameter(uint32_t index, float value) override {
    return index == 5 ? kFailure : EveryKindEffect::SetFloatParameter(index, value);
  }
};

// Instantiation sets each default; one refusal fails the call and the instance is removed, leaving
// none live.
TEST(DispatcherTest, InstantiationFailsWhenADefaultCannotBeSet) {
  const PluginInfo info = Registration([]() -> CFFGLPlugin* { return new RefusesDefaults; });
  Dispatcher dispatcher(&info);
  FFGLViewportStruct viewport{0, 0, 8, 8};
  EXPECT_EQ(dispatcher.Call(kInstantiateGL, MixedPointer(&viewport), nullptr).UIntValue, kFailure);
  EXPECT_EQ(dispatcher.LiveInstanceCount(), 0u);
}

}  // namespace
