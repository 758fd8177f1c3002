// The host-call fuzzer without a plug-in or a context: a stand-in plugMain
// answers every call, and the calls the fuzzer makes from a byte stream are
// its transcript. A seed must replay the same calls wherever and whenever it
// runs (the validator prints seeds to repeat a failure), so the transcripts
// of fixed seeds are pinned; and the weighted tables that choose a kind of
// call give each entry the run of byte values its weight says.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/PluginLibrary.h"
#include "validation/HostCallFuzzer.h"
#include "validation/WeightedChoice.h"

namespace {

using ffglhost::FuzzBytes;
using ffglhost::FuzzCalls;
using ffglhost::HostCallFuzzer;

// A plug-in of three parameters (a slider, a menu of three options, a text)
// whose every call succeeds; instances are slots of a small array, and every
// fifth instantiation fails.
struct StandIn {
  static inline uint8_t instances[8];
  static inline int instantiations = 0;

  static FFMixed FF_CALL PlugMain(uint32_t code, FFMixed input, FFInstanceID) {
    static const uint32_t kTypes[] = {ffgl::kParamStandard, ffgl::kParamOption, ffgl::kParamText};
    switch (code) {
      case ffgl::kGetNumParameters:
        return ffglhost::MixedValue(3);
      case ffgl::kGetParameterType:
        return ffglhost::MixedValue(input.UIntValue < 3 ? kTypes[input.UIntValue] : ffgl::kFailure);
      case ffgl::kGetNumElements:
        return ffglhost::MixedValue(3);
      case ffgl::kGetElementValue: {
        const auto* request = static_cast<const GetElementStruct*>(input.PointerValue);
        return ffglhost::MixedValue(ffglhost::BitsFromFloat(request ? request->ElementNumber * 0.5f : 0.0f));
      }
      case ffgl::kInstantiateGL:
        if (++instantiations % 5 == 0) return ffglhost::MixedValue(ffgl::kFailure);
        return ffglhost::MixedPointer(&instances[instantiations % 8]);
      default:
        return ffglhost::MixedValue(ffgl::kSuccess);
    }
  }
};

// The descriptions of the calls of `rounds` rounds of up to 40 calls each, as
// the validator makes them, one a line.
std::string Transcript(FuzzCalls kind, uint64_t seed, int rounds) {
  StandIn::instantiations = 0;
  ffglhost::FuzzHostObjects host;
  host.inputTexture = 7;
  host.inputWidth = 64;
  host.inputHeight = 36;
  host.staleTexture = 9;
  host.hostFramebuffer = 3;
  host.viewport = {0, 0, 64, 36};
  host.inputCount = 2;
  std::string transcript;
  for (int round = 0; round < rounds; ++round) {
    const std::vector<uint8_t> bytes = ffglhost::SeededFuzzBytes(seed + static_cast<uint64_t>(round), 2048);
    FuzzBytes stream(bytes.data(), bytes.size());
    HostCallFuzzer fuzzer(
        StandIn::PlugMain, host, [](const std::string&) {},
        [&transcript](const std::string& call) { transcript += call + "\n"; }, kind);
    fuzzer.Run(stream, 40);
    fuzzer.Finish();
  }
  return transcript;
}

uint64_t Fingerprint(const std::string& text) {
  uint64_t hash = 1469598103934665603ull;
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

int Lines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

TEST(HostCallFuzzerTest, AFixedSeedReplaysTheSameCalls) {
  // Enough rounds that every byte value chooses a call several times.
  constexpr int kRounds = 40;
  struct Case {
    FuzzCalls kind;
    uint64_t seed;
    int calls;             // how many calls the rounds made
    uint64_t fingerprint;  // of their descriptions, in order
  };
  const Case cases[] = {
      {FuzzCalls::Hostile, 1, 1685, 0x7f64282652a00909ull},
      {FuzzCalls::Hostile, 0x5eed, 1685, 0x11a68f1d8091fd8ull},
      {FuzzCalls::HostContract, 1, 1658, 0xabafe2805d6be1b5ull},
      {FuzzCalls::HostContract, 0x5eed, 1669, 0xfe37fa1ce1204466ull},
  };
  for (const Case& c : cases) {
    const std::string transcript = Transcript(c.kind, c.seed, kRounds);
    SCOPED_TRACE((c.kind == FuzzCalls::Hostile ? "hostile, seed " : "host contract, seed ") + std::to_string(c.seed));
    EXPECT_EQ(Lines(transcript), c.calls);
    EXPECT_EQ(Fingerprint(transcript), c.fingerprint) << transcript;
  }
}

// Each entry takes its weight's run of values, in table order; a table whose
// weights sum to 256 takes a byte as it is, any other the byte modulo the sum.
TEST(HostCallFuzzerTest, AWeightedTableGivesEachEntryItsRunOfValues) {
  using Entry = ffglhost::WeightedCall<char>;
  constexpr Entry kByte[] = {{28, 'a'}, {12, 'b'}, {210, 'c'}, {1, 'd'}, {5, 'e'}};
  static_assert(ffglhost::TotalWeight(kByte) == 256);
  struct Case {
    unsigned roll;
    char chosen;
  };
  for (const Case& c : {Case{0, 'a'}, Case{27, 'a'}, Case{28, 'b'}, Case{39, 'b'}, Case{40, 'c'}, Case{249, 'c'},
                        Case{250, 'd'}, Case{251, 'e'}, Case{255, 'e'}}) {
    SCOPED_TRACE(c.roll);
    EXPECT_EQ(ffglhost::ChooseWeighted(kByte, c.roll).call, c.chosen);
  }
  constexpr Entry kModulo[] = {{1, 'a'}, {1, 'b'}, {1, 'c'}, {4, 'd'}};
  for (const Case& c : {Case{0, 'a'}, Case{1, 'b'}, Case{2, 'c'}, Case{3, 'd'}, Case{6, 'd'}, Case{7, 'a'},
                        Case{9, 'c'}, Case{255, 'd'}}) {  // 255 % 7 == 3
    SCOPED_TRACE(c.roll);
    EXPECT_EQ(ffglhost::ChooseWeighted(kModulo, c.roll).call, c.chosen);
  }
}

}  // namespace
