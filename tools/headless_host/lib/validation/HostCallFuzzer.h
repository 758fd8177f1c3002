// Random host calls built from a stream of bytes, of one of two kinds:
// - hostile: well-formed pointers with hostile contents (random function
//   codes, null records, unknown and stale instances, NaN and infinite
//   fields, random texture records and sizes): what no host sends;
// - host contract: the calls hosts send in normal use, in random order, with
//   live instances, true records and values in range (parameters, time, beat,
//   host info, sample rate, resize, connect and disconnect, parameter events,
//   thumbnails, option and buffer element values, frames).
// The validator feeds it bytes from a seeded generator, the libFuzzer target
// feeds it the fuzzer's input: both drive a plug-in through the same calls.
#pragma once
#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/FFGLABI.h"

namespace ffglhost {

// Reads values from a byte string; once it is used up every value is zero.
class FuzzBytes {
 public:
  FuzzBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool exhausted() const { return position_ >= size_; }
  uint8_t Byte() { return exhausted() ? 0 : data_[position_++]; }
  uint32_t Word();
  // A number below `count` (count > 0).
  uint32_t Below(uint32_t count) { return Word() % count; }
  // Often a special value (NaN, infinities, huge, tiny, negative, the ends
  // of 0..1), otherwise any bit pattern or a plain fraction.
  float Float();
  double Double();
  // A size: 0, 1, small odd numbers, typical sizes, huge ones.
  uint32_t Size();

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// The seeded byte string of the validator's fuzz runs (the same seed gives
// the same bytes everywhere).
std::vector<uint8_t> SeededFuzzBytes(uint64_t seed, size_t size);

// What the host owns for the calls. The textures and framebuffer stay alive
// for the whole run; `staleTexture` is a name that was deleted.
struct FuzzHostObjects {
  GLuint inputTexture = 0;
  uint32_t inputWidth = 0, inputHeight = 0;
  GLuint staleTexture = 0;
  GLuint hostFramebuffer = 0;
  FFGLViewportStruct viewport{};
  uint32_t inputCount = 1;  // what the host sends each frame: 0 source, 1 effect, 2 mixer
};

enum class FuzzCalls { Hostile, HostContract };

class HostCallFuzzer {
 public:
  // `afterCall` runs after every call with its description and may throw to
  // stop the run (e.g. when the GL state differs).
  using AfterCall = std::function<void(const std::string& call)>;
  // `beforeCall` is told each call before it is made (for crash reports).
  using BeforeCall = std::function<void(const std::string& call)>;

  HostCallFuzzer(PlugMainFunc plugMain, const FuzzHostObjects& host, AfterCall afterCall,
                 BeforeCall beforeCall = nullptr, FuzzCalls calls = FuzzCalls::Hostile);
  // De-instantiates what is still alive, without checks; prefer Finish().
  ~HostCallFuzzer();
  HostCallFuzzer(const HostCallFuzzer&) = delete;
  HostCallFuzzer& operator=(const HostCallFuzzer&) = delete;

  // Makes calls until the bytes run out or `maxCalls` were made.
  void Run(FuzzBytes& bytes, int maxCalls);
  // De-instantiates every instance still alive (checked like any call).
  void Finish();

  int callsMade() const { return calls_; }
  size_t liveInstances() const { return live_.size(); }

 private:
  static constexpr size_t kMaxLiveInstances = 3;

  void Step(FuzzBytes& bytes);
  FFMixed Call(uint32_t code, FFMixed input, FFInstanceID instance, const std::string& description);
  FFInstanceID PickInstance(FuzzBytes& bytes, std::string& which);
  uint32_t PickIndex(FuzzBytes& bytes);
  FFGLViewportStruct Viewport(FuzzBytes& bytes);
  void Instantiate(FuzzBytes& bytes);
  void DeInstantiate(FuzzBytes& bytes);
  void ProcessFrame(FuzzBytes& bytes);
  void SetParameter(FuzzBytes& bytes);
  void ParameterInformation(FuzzBytes& bytes);
  void InstanceQuery(FuzzBytes& bytes);
  void AnyCode(FuzzBytes& bytes);
  // Initialise (code 34) or de-initialise (code 2) the library.
  void LibraryCall(uint32_t code);
  // The host-contract calls.
  void ContractStep(FuzzBytes& bytes);
  void ContractInstantiate(FuzzBytes& bytes);
  void ContractDeInstantiate(FuzzBytes& bytes);
  FFInstanceID LiveInstance(FuzzBytes& bytes);
  void ContractFrame(FFInstanceID instance);
  void ContractSetParameter(FuzzBytes& bytes, FFInstanceID instance);
  void ContractQuery(FuzzBytes& bytes);
  void ContractInstanceCall(FuzzBytes& bytes, FFInstanceID instance);

  PlugMainFunc plugMain_;
  FuzzHostObjects host_;
  AfterCall afterCall_;
  BeforeCall beforeCall_;
  std::vector<FFInstanceID> live_;
  std::vector<FFInstanceID> stale_;
  // A block that is no instance: handed over as an unknown instance, and as
  // a zeroed record for codes whose input is not known.
  alignas(16) uint8_t dummy_[256] = {};
  uint32_t parameterCount_ = 0;
  std::vector<bool> takesText_;  // per parameter: text and file parameters read a pointer
  // Per parameter, for the host-contract calls: the type, the option values
  // and the element count (options and buffers).
  std::vector<uint32_t> types_;
  std::vector<std::vector<float>> optionValues_;
  std::vector<uint32_t> elements_;
  std::vector<std::pair<float, float>> ranges_;  // code 41, or 0..1
  FuzzCalls kind_ = FuzzCalls::Hostile;
  int calls_ = 0;
};

}  // namespace ffglhost
