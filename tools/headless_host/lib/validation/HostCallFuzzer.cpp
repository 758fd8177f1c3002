#include "validation/HostCallFuzzer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include "host/PluginLibrary.h"
#include "validation/WeightedChoice.h"

namespace ffglhost {

uint32_t FuzzBytes::Word() {
  uint32_t word = 0;
  for (int i = 0; i < 4; ++i) word |= static_cast<uint32_t>(Byte()) << (8 * i);
  return word;
}

float FuzzBytes::Float() {
  static const float kSpecial[] = {std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::max(),
                                   -std::numeric_limits<float>::max(),
                                   std::numeric_limits<float>::denorm_min(),
                                   1e30f, -1e30f, -1.0f, 0.0f, 1.0f, 0.5f, 2.0f, 1e-7f};
  const uint8_t kind = Byte();
  if (kind < 96) return kSpecial[Byte() % (sizeof kSpecial / sizeof kSpecial[0])];
  if (kind < 160) return FloatFromBits(Word());
  return static_cast<float>(Word() & 0xFFFF) / 65535.0f;
}

double FuzzBytes::Double() {
  const float value = Float();
  return Byte() < 32 ? static_cast<double>(value) * 1e300 : static_cast<double>(value) * (1.0 + Byte());
}

uint32_t FuzzBytes::Size() {
  static const uint32_t kSizes[] = {0, 1, 2, 3, 7, 16, 31, 64, 101, 480, 0x7FFFFFFFu, 0xFFFFFFFFu, 65536};
  const uint8_t kind = Byte();
  if (kind < 96) return kSizes[Byte() % (sizeof kSizes / sizeof kSizes[0])];
  return 1 + Byte() % 96;
}

std::vector<uint8_t> SeededFuzzBytes(uint64_t seed, size_t size) {
  std::mt19937_64 generator(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(generator() >> 56);
  return bytes;
}

HostCallFuzzer::HostCallFuzzer(PlugMainFunc plugMain, const FuzzHostObjects& host, AfterCall afterCall,
                               BeforeCall beforeCall, FuzzCalls calls)
    : plugMain_(plugMain),
      host_(host),
      afterCall_(std::move(afterCall)),
      beforeCall_(std::move(beforeCall)),
      kind_(calls) {
  const FFMixed count = plugMain_(ffgl::kGetNumParameters, MixedValue(0), nullptr);
  parameterCount_ = Failed(count) ? 0 : std::min<uint32_t>(count.UIntValue, 1024);
  for (uint32_t index = 0; index < parameterCount_; ++index) {
    const uint32_t type = plugMain_(ffgl::kGetParameterType, MixedValue(index), nullptr).UIntValue;
    takesText_.push_back(type == ffgl::kParamText || type == ffgl::kParamFile);
    types_.push_back(type);
    std::vector<float> values;
    uint32_t elements = 0;
    if (type == ffgl::kParamOption || type == ffgl::kParamBuffer) {
      const FFMixed number = plugMain_(ffgl::kGetNumElements, MixedValue(index), nullptr);
      elements = Failed(number) ? 0 : std::min<uint32_t>(number.UIntValue, 4096);
    }
    if (type == ffgl::kParamOption)
      for (uint32_t element = 0; element < elements; ++element) {
        GetElementStruct request{index, element};
        const FFMixed value = plugMain_(ffgl::kGetElementValue, MixedPointer(&request), nullptr);
        if (!Failed(value)) values.push_back(FloatFromBits(value.UIntValue));
      }
    optionValues_.push_back(values);
    elements_.push_back(elements);
    // Hosts send values inside the range the plug-in gives.
    GetRangeStruct range{index, {0.0f, 1.0f}};
    const bool ranged = !Failed(plugMain_(ffgl::kGetRange, MixedPointer(&range), nullptr)) &&
                        std::isfinite(range.range.min) && std::isfinite(range.range.max) &&
                        range.range.min <= range.range.max;
    ranges_.push_back(ranged ? std::make_pair(range.range.min, range.range.max) : std::make_pair(0.0f, 1.0f));
  }
}

HostCallFuzzer::~HostCallFuzzer() {
  for (FFInstanceID instance : live_) plugMain_(ffgl::kDeInstantiateGL, MixedValue(0), instance);
}

void HostCallFuzzer::Finish() {
  while (!live_.empty()) {
    FFInstanceID instance = live_.back();
    live_.pop_back();
    Call(ffgl::kDeInstantiateGL, MixedValue(0), instance, "de-instantiate (code 19) at the end of the run");
    stale_.push_back(instance);
  }
}

void HostCallFuzzer::Run(FuzzBytes& bytes, int maxCalls) {
  while (!bytes.exhausted() && calls_ < maxCalls) Step(bytes);
}

FFMixed HostCallFuzzer::Call(uint32_t code, FFMixed input, FFInstanceID instance, const std::string& description) {
  ++calls_;
  const std::string label = "call " + std::to_string(calls_) + ": " + description;
  if (beforeCall_) beforeCall_(label);
  FFMixed result;
  try {
    result = plugMain_(code, input, instance);
  } catch (const std::exception& error) {
    throw PluginThrew("an exception came out of plugMain in " + label + ": " + error.what());
  }
  if (afterCall_) afterCall_(label);
  return result;
}

FFInstanceID HostCallFuzzer::PickInstance(FuzzBytes& bytes, std::string& which) {
  const uint8_t kind = bytes.Byte();
  if (kind < 200 && !live_.empty()) {
    which = "a live instance";
    return live_[bytes.Below(static_cast<uint32_t>(live_.size()))];
  }
  if (kind < 220 && !stale_.empty()) {
    which = "a de-instantiated instance";
    return stale_[bytes.Below(static_cast<uint32_t>(stale_.size()))];
  }
  if (kind < 240) {
    which = "an unknown instance";
    return dummy_;
  }
  which = "no instance";
  return nullptr;
}

uint32_t HostCallFuzzer::PickIndex(FuzzBytes& bytes) {
  const uint8_t kind = bytes.Byte();
  if (kind < 200 && parameterCount_ > 0) return bytes.Below(parameterCount_);
  if (kind < 230) return parameterCount_ + bytes.Byte() % 4;
  return bytes.Word();
}

FFGLViewportStruct HostCallFuzzer::Viewport(FuzzBytes& bytes) {
  if (bytes.Byte() < 160) return host_.viewport;
  FFGLViewportStruct viewport{};
  viewport.x = bytes.Byte() < 200 ? 0 : bytes.Word();
  viewport.y = bytes.Byte() < 200 ? 0 : bytes.Word();
  viewport.width = bytes.Size();
  viewport.height = bytes.Size();
  return viewport;
}

void HostCallFuzzer::Instantiate(FuzzBytes& bytes) {
  if (live_.size() >= kMaxLiveInstances) return;
  FFGLViewportStruct viewport = Viewport(bytes);
  const bool noRecord = bytes.Byte() < 16;
  const std::string description = noRecord ? "instantiate (code 18) without a viewport"
                                           : "instantiate (code 18) at " + std::to_string(viewport.x) + "," +
                                                 std::to_string(viewport.y) + " " + std::to_string(viewport.width) +
                                                 "x" + std::to_string(viewport.height);
  const FFMixed result = Call(ffgl::kInstantiateGL, MixedPointer(noRecord ? nullptr : &viewport), nullptr, description);
  if (Failed(result) || !result.PointerValue) return;
  // A new instance may reuse the address of one that is gone.
  stale_.erase(std::remove(stale_.begin(), stale_.end(), result.PointerValue), stale_.end());
  live_.push_back(result.PointerValue);
}

void HostCallFuzzer::DeInstantiate(FuzzBytes& bytes) {
  std::string which;
  FFInstanceID instance = PickInstance(bytes, which);
  Call(ffgl::kDeInstantiateGL, MixedValue(0), instance, "de-instantiate (code 19) " + which);
  auto found = std::find(live_.begin(), live_.end(), instance);
  if (found != live_.end()) {
    live_.erase(found);
    stale_.push_back(instance);
  }
}

void HostCallFuzzer::ProcessFrame(FuzzBytes& bytes) {
  std::string which;
  FFInstanceID instance = PickInstance(bytes, which);
  FFGLTextureStruct records[2];
  FFGLTextureStruct* pointers[2] = {};
  std::string inputs;
  for (int i = 0; i < 2; ++i) {
    FFGLTextureStruct& record = records[i];
    record = {host_.inputWidth, host_.inputHeight, host_.inputWidth, host_.inputHeight, host_.inputTexture};
    const uint8_t kind = bytes.Byte();
    if (kind >= 128) {  // hostile sizes and names
      record.Width = bytes.Size();
      record.Height = bytes.Size();
      record.HardwareWidth = bytes.Byte() < 128 ? record.Width : bytes.Size();
      record.HardwareHeight = bytes.Byte() < 128 ? record.Height : bytes.Size();
      const uint8_t name = bytes.Byte();
      record.Handle = name < 128 ? host_.inputTexture : name < 170 ? 0 : name < 210 ? host_.staleTexture : bytes.Word();
    }
    pointers[i] = bytes.Byte() < 232 ? &record : nullptr;
    inputs += (i ? "; " : "") + (pointers[i] ? std::to_string(record.Width) + "x" + std::to_string(record.Height) +
                                                   " in " + std::to_string(record.HardwareWidth) + "x" +
                                                   std::to_string(record.HardwareHeight) + " texture " +
                                                   std::to_string(record.Handle)
                                             : std::string("null"));
  }
  ProcessOpenGLStruct frame{};
  const uint8_t count = bytes.Byte();
  frame.numInputTextures = count < 200 ? 1 : count < 220 ? 0 : count < 240 ? 2 : bytes.Word() % 3;
  const bool noArray = bytes.Byte() < 16;
  frame.inputTextures = noArray ? nullptr : pointers;
  frame.HostFBO = bytes.Byte() < 200 ? host_.hostFramebuffer : bytes.Word();
  const bool noRecord = bytes.Byte() < 12;
  // Inputs beyond the array are never read by a plug-in that honours the count.
  if (frame.numInputTextures > 2) frame.numInputTextures = 2;
  Call(ffgl::kProcessOpenGL, MixedPointer(noRecord ? nullptr : &frame), instance,
       "process frame (code 17) of " + which +
           (noRecord ? " without a record"
                     : " with " + std::to_string(frame.numInputTextures) + " input(s)" +
                           (noArray ? " and no array" : " [" + inputs + "]")));
}

void HostCallFuzzer::SetParameter(FuzzBytes& bytes) {
  std::string which;
  FFInstanceID instance = PickInstance(bytes, which);
  SetParameterStruct record{};
  record.ParameterNumber = PickIndex(bytes);
  const float value = bytes.Float();
  // Text and file parameters read a pointer: a hostile text, or null. A host
  // never sends them a number (its bits would be read as an address); other
  // parameters read the lower half as float bits, whatever the upper half is.
  static const char kText[] = "\x01\xff hostile \"text\" %s%n";
  const bool text = record.ParameterNumber < takesText_.size() && takesText_[record.ParameterNumber];
  uint8_t kind = bytes.Byte();
  if (text && kind < 200) kind = 200 + kind % 56;
  record.NewParameterValue = kind < 200 ? MixedValue(BitsFromFloat(value)) : MixedPointer(kind < 230 ? kText : nullptr);
  const bool noRecord = bytes.Byte() < 12;
  char valueText[48];
  std::snprintf(valueText, sizeof valueText, "%g", static_cast<double>(value));
  Call(ffgl::kSetParameter, MixedPointer(noRecord ? nullptr : &record), instance,
       "set parameter (code 8) of " + which +
           (noRecord ? " without a record"
                     : ": parameter " + std::to_string(record.ParameterNumber) + " = " +
                           (kind < 200 ? std::string(valueText) : kind < 230 ? "a text" : "null")));
}

void HostCallFuzzer::ParameterInformation(FuzzBytes& bytes) {
  using Query = void (*)(HostCallFuzzer&, FuzzBytes&, uint32_t index);
  // The byte modulo their total weight chooses the kind of query.
  static constexpr WeightedCall<Query> kQueries[] = {
      {3,
       [](HostCallFuzzer& fuzzer, FuzzBytes& bytes, uint32_t index) {
         static const uint32_t kIndexCodes[] = {ffgl::kGetParameterName,     ffgl::kGetParameterDefault,
                                                ffgl::kGetParameterType,     ffgl::kGetNumElements,
                                                ffgl::kGetParameterUsage,    ffgl::kGetParameterVisibility,
                                                ffgl::kGetNumFileExtensions, ffgl::kGetNumElementSeparators,
                                                ffgl::kGetPluginCaps};
         const uint32_t code = kIndexCodes[bytes.Below(sizeof kIndexCodes / sizeof kIndexCodes[0])];
         fuzzer.Call(code, MixedValue(index), nullptr, DescribeCall(code) + " of parameter " + std::to_string(index));
       }},
      {1,
       [](HostCallFuzzer& fuzzer, FuzzBytes& bytes, uint32_t index) {
         GetElementStruct element{index, bytes.Byte() < 200 ? bytes.Byte() % 8u : bytes.Word()};
         const uint32_t code = bytes.Byte() & 1 ? ffgl::kGetElementName : ffgl::kGetElementValue;
         fuzzer.Call(code, MixedPointer(&element), nullptr,
                     DescribeCall(code) + " of parameter " + std::to_string(index) + " element " +
                         std::to_string(element.ElementNumber));
       }},
      {1,
       [](HostCallFuzzer& fuzzer, FuzzBytes& bytes, uint32_t index) {
         GetRangeStruct range{index, {bytes.Float(), bytes.Float()}};
         fuzzer.Call(ffgl::kGetRange, MixedPointer(&range), nullptr,
                     "parameter range (code 41) of parameter " + std::to_string(index));
       }},
      {1,
       [](HostCallFuzzer& fuzzer, FuzzBytes& bytes, uint32_t index) {
         // The buffer is exactly maxToWrite long: anything written past it is
         // caught by the address sanitizer.
         const uint32_t maxToWrite = bytes.Byte() % 40;
         std::unique_ptr<char[]> buffer(new char[maxToWrite + 1]);
         GetStringStructTagged request{};
         request.parameterNumber = index;
         request.stringBuffer.address = bytes.Byte() < 240 ? buffer.get() : nullptr;
         request.stringBuffer.maxToWrite = maxToWrite;
         const uint32_t code = bytes.Byte() & 1 ? ffgl::kGetParameterGroup : ffgl::kGetParameterDisplayName;
         fuzzer.Call(code, MixedPointer(&request), nullptr,
                     DescribeCall(code) + " of parameter " + std::to_string(index) + " into " +
                         std::to_string(maxToWrite) + " bytes" + (request.stringBuffer.address ? "" : " at null"));
       }},
  };
  const uint8_t roll = bytes.Byte();
  const uint32_t index = PickIndex(bytes);
  ChooseWeighted(kQueries, roll).call(*this, bytes, index);
}

void HostCallFuzzer::InstanceQuery(FuzzBytes& bytes) {
  using Query = void (*)(HostCallFuzzer&, FuzzBytes&, FFInstanceID, const std::string& which);
  // The byte modulo their total weight chooses the kind of call.
  static constexpr WeightedCall<Query> kQueries[] = {
      {1,
       [](HostCallFuzzer& fuzzer, FuzzBytes& bytes, FFInstanceID instance, const std::string& which) {
         double seconds = bytes.Double();
         const bool noRecord = bytes.Byte() < 16;
         char text[48];
         std::snprintf(text, sizeof text, "%g", seconds);
         fuzzer.Call(ffgl::kSetTime, MixedPointer(noRecord ? nullptr : &seconds), instance,
                     "set time (code 20) of " + which + (noRecord ? " without a value" : std::string(" to ") + text));
       }},
      {1,
       [](HostCallFuzzer& fuzzer, FuzzBytes& bytes, FFInstanceID instance, const std::string& which) {
         SetBeatInfoStruct beat{bytes.Float(), bytes.Float()};
         const bool noRecord = bytes.Byte() < 16;
         fuzzer.Call(ffgl::kSetBeatInfo, MixedPointer(noRecord ? nullptr : &beat), instance,
                     "set beat info (code 38) of " + which + (noRecord ? " without a record" : ""));
       }},
      {1,
       [](HostCallFuzzer& fuzzer, FuzzBytes& bytes, FFInstanceID instance, const std::string& which) {
         FFGLViewportStruct viewport = fuzzer.Viewport(bytes);
         const bool noRecord = bytes.Byte() < 16;
         fuzzer.Call(ffgl::kResize, MixedPointer(noRecord ? nullptr : &viewport), instance,
                     "resize (code 23) of " + which + " to " + std::to_string(viewport.width) + "x" +
                         std::to_string(viewport.height));
       }},
      {4,
       [](HostCallFuzzer& fuzzer, FuzzBytes& bytes, FFInstanceID instance, const std::string& which) {
         static const uint32_t kCodes[] = {ffgl::kGetParameterDisplay, ffgl::kGetParameter, ffgl::kGetInputStatus,
                                           ffgl::kConnect,             ffgl::kDisconnect,   ffgl::kSetSampleRate,
                                           ffgl::kEnablePluginCap};
         const uint32_t code = kCodes[bytes.Below(sizeof kCodes / sizeof kCodes[0])];
         const uint32_t value = bytes.Byte() < 200 ? fuzzer.PickIndex(bytes) : bytes.Word();
         fuzzer.Call(code, MixedValue(value), instance,
                     DescribeCall(code) + " of " + which + " with " + std::to_string(value));
       }},
  };
  std::string which;
  FFInstanceID instance = PickInstance(bytes, which);
  ChooseWeighted(kQueries, bytes.Byte()).call(*this, bytes, instance, which);
}

void HostCallFuzzer::AnyCode(FuzzBytes& bytes) {
  // Any code with a well-formed pointer to zeroed memory: whatever record the
  // code expects reads as zeros and null pointers. Instantiation and the
  // library-wide calls have their own steps.
  uint32_t code = bytes.Byte() < 200 ? bytes.Byte() % 64u : bytes.Word();
  if (code == ffgl::kInstantiateGL || code == ffgl::kDeInstantiateGL || code == ffgl::kDeinitialise) code = 1000;
  std::string which;
  FFInstanceID instance = PickInstance(bytes, which);
  if (instance == dummy_) instance = nullptr;  // the zeroed block is the input here
  std::memset(dummy_, 0, sizeof dummy_);
  Call(code, MixedPointer(dummy_), instance,
       "function code " + std::to_string(code) + " of " + (instance ? which : "no instance") +
           " with a zeroed record");
}

void HostCallFuzzer::LibraryCall(uint32_t code) { Call(code, MixedValue(0), nullptr, DescribeCall(code)); }

void HostCallFuzzer::Step(FuzzBytes& bytes) {
  if (kind_ == FuzzCalls::HostContract) return ContractStep(bytes);
  using Step = void (*)(HostCallFuzzer&, FuzzBytes&);
  // Of a byte's 256 values, each kind of hostile call takes its weight; the
  // library-wide calls take the last values in turn.
  static constexpr WeightedCall<Step> kHostileCalls[] = {
      {28, [](HostCallFuzzer& fuzzer, FuzzBytes& bytes) { fuzzer.Instantiate(bytes); }},
      {12, [](HostCallFuzzer& fuzzer, FuzzBytes& bytes) { fuzzer.DeInstantiate(bytes); }},
      {70, [](HostCallFuzzer& fuzzer, FuzzBytes& bytes) { fuzzer.ProcessFrame(bytes); }},
      {40, [](HostCallFuzzer& fuzzer, FuzzBytes& bytes) { fuzzer.SetParameter(bytes); }},
      {30, [](HostCallFuzzer& fuzzer, FuzzBytes& bytes) { fuzzer.ParameterInformation(bytes); }},
      {35, [](HostCallFuzzer& fuzzer, FuzzBytes& bytes) { fuzzer.InstanceQuery(bytes); }},
      {35, [](HostCallFuzzer& fuzzer, FuzzBytes& bytes) { fuzzer.AnyCode(bytes); }},
      {1, [](HostCallFuzzer& fuzzer, FuzzBytes&) { fuzzer.LibraryCall(ffgl::kDeinitialise); }},
      {1, [](HostCallFuzzer& fuzzer, FuzzBytes&) { fuzzer.LibraryCall(ffgl::kInitialise); }},
      {1, [](HostCallFuzzer& fuzzer, FuzzBytes&) { fuzzer.LibraryCall(ffgl::kDeinitialise); }},
      {1, [](HostCallFuzzer& fuzzer, FuzzBytes&) { fuzzer.LibraryCall(ffgl::kInitialise); }},
      {1, [](HostCallFuzzer& fuzzer, FuzzBytes&) { fuzzer.LibraryCall(ffgl::kDeinitialise); }},
      {1, [](HostCallFuzzer& fuzzer, FuzzBytes&) { fuzzer.LibraryCall(ffgl::kInitialise); }},
  };
  static_assert(TotalWeight(kHostileCalls) == 256, "a byte chooses the call");
  ChooseWeighted(kHostileCalls, bytes.Byte()).call(*this, bytes);
}

// ---- The host-contract calls ----

FFInstanceID HostCallFuzzer::LiveInstance(FuzzBytes& bytes) {
  if (live_.empty()) {
    FFGLViewportStruct viewport = host_.viewport;
    const FFMixed result = Call(ffgl::kInstantiateGL, MixedPointer(&viewport), nullptr,
                                "instantiate (code 18) at " + std::to_string(viewport.width) + "x" +
                                    std::to_string(viewport.height));
    if (Failed(result) || !result.PointerValue) return nullptr;
    live_.push_back(result.PointerValue);
  }
  return live_[bytes.Below(static_cast<uint32_t>(live_.size()))];
}

void HostCallFuzzer::ContractFrame(FFInstanceID instance) {
  FFGLTextureStruct records[2];
  FFGLTextureStruct* pointers[2] = {&records[0], &records[1]};
  for (FFGLTextureStruct& record : records)
    record = {host_.inputWidth, host_.inputHeight, host_.inputWidth, host_.inputHeight, host_.inputTexture};
  const uint32_t count = std::min<uint32_t>(host_.inputCount, 2);
  ProcessOpenGLStruct frame{count, count ? pointers : nullptr, host_.hostFramebuffer};
  Call(ffgl::kProcessOpenGL, MixedPointer(&frame), instance,
       "process frame (code 17) with " + std::to_string(count) + " input(s)");
}

void HostCallFuzzer::ContractSetParameter(FuzzBytes& bytes, FFInstanceID instance) {
  if (parameterCount_ == 0) return;
  const uint32_t index = bytes.Below(parameterCount_);
  const uint32_t type = types_[index];
  if (type == ffgl::kParamBuffer) {
    // Buffer parameters (e.g. FFT) get their values element by element.
    if (elements_[index] == 0) return;
    SetElementValueStruct record{index, bytes.Below(elements_[index]),
                                 MixedValue(BitsFromFloat(static_cast<float>(bytes.Word() & 0xFFFF) / 65535.0f))};
    Call(ffgl::kSetElementValue, MixedPointer(&record), instance,
         "set element value (code 37) of parameter " + std::to_string(index) + " element " +
             std::to_string(record.ElementNumber) + " = " + std::to_string(FloatFromBits(record.NewParameterValue.UIntValue)));
    return;
  }
  SetParameterStruct record{};
  record.ParameterNumber = index;
  std::string value;
  static const char* const kTexts[] = {"", "Kiv", "a longer caption with spaces", "Zürich 2026"};
  if (takesText_[index]) {
    const char* text = kTexts[bytes.Below(4)];
    record.NewParameterValue = MixedPointer(text);
    value = "\"" + std::string(text) + "\"";
  } else {
    const auto [low, high] = ranges_[index];
    float number = low + (high - low) * (static_cast<float>(bytes.Word() & 0xFFFF) / 65535.0f);
    if (type == ffgl::kParamOption && !optionValues_[index].empty())
      number = optionValues_[index][bytes.Below(static_cast<uint32_t>(optionValues_[index].size()))];
    else if (type == ffgl::kParamBoolean || type == ffgl::kParamEvent)
      number = bytes.Byte() & 1 ? 1.0f : 0.0f;
    record.NewParameterValue = MixedValue(BitsFromFloat(number));
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(number));
    value = text;
  }
  Call(ffgl::kSetParameter, MixedPointer(&record), instance,
       "set parameter (code 8) of parameter " + std::to_string(index) + " = " + value);
}

void HostCallFuzzer::ContractQuery(FuzzBytes& bytes) {
  using Query = void (*)(HostCallFuzzer&, FuzzBytes&, uint32_t index);
  static constexpr Query kIntoBuffer = [](HostCallFuzzer& fuzzer, FuzzBytes& bytes, uint32_t index) {
    char buffer[64];
    GetStringStructTagged request{};
    request.parameterNumber = index;
    request.stringBuffer = {buffer, static_cast<uint32_t>(1 + bytes.Below(sizeof buffer))};
    const uint32_t code = bytes.Byte() & 1 ? ffgl::kGetParameterGroup : ffgl::kGetParameterDisplayName;
    fuzzer.Call(code, MixedPointer(&request), nullptr,
                DescribeCall(code) + " of parameter " + std::to_string(index) + " into " +
                    std::to_string(request.stringBuffer.maxToWrite) + " bytes");
  };
  // The byte modulo their total weight chooses the kind of query; an option
  // element asked of a parameter with none is a text into a buffer instead.
  static constexpr WeightedCall<Query> kQueries[] = {
      {1,
       [](HostCallFuzzer& fuzzer, FuzzBytes& bytes, uint32_t index) {
         static const uint32_t kCodes[] = {ffgl::kGetParameterName, ffgl::kGetParameterDefault,
                                           ffgl::kGetParameterType, ffgl::kGetParameterUsage,
                                           ffgl::kGetParameterVisibility};
         const uint32_t code = kCodes[bytes.Below(5)];
         fuzzer.Call(code, MixedValue(index), nullptr, DescribeCall(code) + " of parameter " + std::to_string(index));
       }},
      {1,
       [](HostCallFuzzer& fuzzer, FuzzBytes&, uint32_t index) {
         GetRangeStruct range{index, {0.0f, 0.0f}};
         fuzzer.Call(ffgl::kGetRange, MixedPointer(&range), nullptr,
                     "parameter range (code 41) of parameter " + std::to_string(index));
       }},
      {1,
       [](HostCallFuzzer& fuzzer, FuzzBytes& bytes, uint32_t index) {
         if (fuzzer.types_[index] != ffgl::kParamOption || fuzzer.elements_[index] == 0)
           return kIntoBuffer(fuzzer, bytes, index);
         GetElementStruct element{index, bytes.Below(fuzzer.elements_[index])};
         const uint32_t code = bytes.Byte() & 1 ? ffgl::kGetElementName : ffgl::kGetElementValue;
         fuzzer.Call(code, MixedPointer(&element), nullptr,
                     DescribeCall(code) + " of parameter " + std::to_string(index) + " element " +
                         std::to_string(element.ElementNumber));
       }},
      {2, kIntoBuffer},
  };
  if (parameterCount_ == 0) return;
  const uint32_t index = bytes.Below(parameterCount_);
  ChooseWeighted(kQueries, bytes.Byte()).call(*this, bytes, index);
}

void HostCallFuzzer::ContractInstanceCall(FuzzBytes& bytes, FFInstanceID instance) {
  using InstanceCall = void (*)(HostCallFuzzer&, FuzzBytes&, FFInstanceID);
  // One of these, each as likely: the byte modulo their count chooses.
  static constexpr WeightedCall<InstanceCall> kInstanceCalls[] = {
      {1,
       [](HostCallFuzzer& fuzzer, FuzzBytes& bytes, FFInstanceID instance) {
         double seconds = static_cast<double>(bytes.Word() % 100000) / 30.0;
         fuzzer.Call(ffgl::kSetTime, MixedPointer(&seconds), instance,
                     "set time (code 20) to " + std::to_string(seconds));
       }},
      {1,
       [](HostCallFuzzer& fuzzer, FuzzBytes& bytes, FFInstanceID instance) {
         SetBeatInfoStruct beat{60.0f + static_cast<float>(bytes.Byte() % 141),
                                static_cast<float>(bytes.Byte()) / 256.0f};
         fuzzer.Call(ffgl::kSetBeatInfo, MixedPointer(&beat), instance,
                     "set beat info (code 38) to " + std::to_string(beat.bpm) + " bpm, bar phase " +
                         std::to_string(beat.barPhase));
       }},
      {1,
       [](HostCallFuzzer& fuzzer, FuzzBytes&, FFInstanceID instance) {
         SetHostInfoStruct info{"ffglhost", "1.0"};
         fuzzer.Call(ffgl::kSetHostInfo, MixedPointer(&info), instance, "set host info (code 39)");
       }},
      {1,
       [](HostCallFuzzer& fuzzer, FuzzBytes& bytes, FFInstanceID instance) {
         static const uint32_t kRates[] = {44100, 48000, 96000};
         const uint32_t rate = kRates[bytes.Below(3)];
         fuzzer.Call(ffgl::kSetSampleRate, MixedValue(rate), instance,
                     "set sample rate (code 40) to " + std::to_string(rate));
       }},
      {1,
       [](HostCallFuzzer& fuzzer, FuzzBytes&, FFInstanceID instance) {
         // Hosts resize to the size they then draw at: the framebuffer's.
         FFGLViewportStruct viewport = fuzzer.host_.viewport;
         fuzzer.Call(ffgl::kResize, MixedPointer(&viewport), instance,
                     "resize (code 23) to " + std::to_string(viewport.width) + "x" + std::to_string(viewport.height));
       }},
      {1,
       [](HostCallFuzzer& fuzzer, FuzzBytes&, FFInstanceID instance) {
         fuzzer.Call(ffgl::kDisconnect, MixedValue(0), instance, "disconnect (code 22)");
         fuzzer.Call(ffgl::kConnect, MixedValue(0), instance, "connect (code 21)");
       }},
      {1,
       [](HostCallFuzzer& fuzzer, FuzzBytes&, FFInstanceID instance) {
         ParamEventStruct events[64] = {};
         GetParamEventsStruct request{64, events};
         fuzzer.Call(ffgl::kGetParameterEvents, MixedPointer(&request), instance,
                     "parameter events (code 46) for 64 events");
       }},
      {1,
       [](HostCallFuzzer& fuzzer, FuzzBytes&, FFInstanceID) {
         GetThumbnailStruct thumbnail{0, 0, nullptr};
         fuzzer.Call(ffgl::kGetThumbnail, MixedPointer(&thumbnail), nullptr, "thumbnail (code 42)");
       }},
      {1,
       [](HostCallFuzzer& fuzzer, FuzzBytes& bytes, FFInstanceID instance) {
         if (fuzzer.parameterCount_ == 0) return;
         const uint32_t index = bytes.Below(fuzzer.parameterCount_);
         const uint32_t code = bytes.Byte() & 1 ? ffgl::kGetParameter : ffgl::kGetParameterDisplay;
         fuzzer.Call(code, MixedValue(index), instance, DescribeCall(code) + " of parameter " + std::to_string(index));
       }},
      {1,
       [](HostCallFuzzer& fuzzer, FuzzBytes& bytes, FFInstanceID instance) {
         if (fuzzer.host_.inputCount == 0) return;
         const uint32_t input = bytes.Below(fuzzer.host_.inputCount);
         fuzzer.Call(ffgl::kGetInputStatus, MixedValue(input), instance,
                     "input status (code 16) of input " + std::to_string(input));
       }},
      {1,
       [](HostCallFuzzer& fuzzer, FuzzBytes& bytes, FFInstanceID instance) {
         // An option's element value, set to one of its own values.
         std::vector<uint32_t> options;
         for (uint32_t index = 0; index < fuzzer.parameterCount_; ++index)
           if (fuzzer.types_[index] == ffgl::kParamOption && !fuzzer.optionValues_[index].empty())
             options.push_back(index);
         if (options.empty()) return;
         const uint32_t index = options[bytes.Below(static_cast<uint32_t>(options.size()))];
         const uint32_t element = bytes.Below(static_cast<uint32_t>(fuzzer.optionValues_[index].size()));
         SetElementValueStruct record{index, element, MixedValue(BitsFromFloat(fuzzer.optionValues_[index][element]))};
         fuzzer.Call(ffgl::kSetElementValue, MixedPointer(&record), instance,
                     "set element value (code 37) of option parameter " + std::to_string(index) + " element " +
                         std::to_string(element));
       }},
  };
  ChooseWeighted(kInstanceCalls, bytes.Byte()).call(*this, bytes, instance);
}

void HostCallFuzzer::ContractInstantiate(FuzzBytes& bytes) {
  // With as many instances as a host keeps, one goes instead.
  if (live_.size() >= kMaxLiveInstances) return ContractDeInstantiate(bytes);
  FFGLViewportStruct viewport = host_.viewport;
  const FFMixed result = Call(ffgl::kInstantiateGL, MixedPointer(&viewport), nullptr,
                              "instantiate (code 18) at " + std::to_string(viewport.width) + "x" +
                                  std::to_string(viewport.height));
  if (!Failed(result) && result.PointerValue) live_.push_back(result.PointerValue);
}

void HostCallFuzzer::ContractDeInstantiate(FuzzBytes& bytes) {
  if (live_.size() <= 1) return;
  const uint32_t which = bytes.Below(static_cast<uint32_t>(live_.size()));
  FFInstanceID instance = live_[which];
  live_.erase(live_.begin() + which);
  Call(ffgl::kDeInstantiateGL, MixedValue(0), instance, "de-instantiate (code 19)");
}

void HostCallFuzzer::ContractStep(FuzzBytes& bytes) {
  using Step = void (*)(HostCallFuzzer&, FuzzBytes&);
  // Of a byte's 256 values, each kind of host call takes its weight. The
  // calls on an instance go to a live one (made first when there is none).
  static constexpr WeightedCall<Step> kContractCalls[] = {
      {12, [](HostCallFuzzer& fuzzer, FuzzBytes& bytes) { fuzzer.ContractInstantiate(bytes); }},
      {10, [](HostCallFuzzer& fuzzer, FuzzBytes& bytes) { fuzzer.ContractDeInstantiate(bytes); }},
      {28, [](HostCallFuzzer& fuzzer, FuzzBytes& bytes) { fuzzer.ContractQuery(bytes); }},
      {70,
       [](HostCallFuzzer& fuzzer, FuzzBytes& bytes) {
         if (FFInstanceID instance = fuzzer.LiveInstance(bytes)) fuzzer.ContractFrame(instance);
       }},
      {60,
       [](HostCallFuzzer& fuzzer, FuzzBytes& bytes) {
         if (FFInstanceID instance = fuzzer.LiveInstance(bytes)) fuzzer.ContractSetParameter(bytes, instance);
       }},
      {76,
       [](HostCallFuzzer& fuzzer, FuzzBytes& bytes) {
         if (FFInstanceID instance = fuzzer.LiveInstance(bytes)) fuzzer.ContractInstanceCall(bytes, instance);
       }},
  };
  static_assert(TotalWeight(kContractCalls) == 256, "a byte chooses the call");
  ChooseWeighted(kContractCalls, bytes.Byte()).call(*this, bytes);
}

}  // namespace ffglhost
