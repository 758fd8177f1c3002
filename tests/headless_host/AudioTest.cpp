// Sound for FFT buffer parameters: the WAV reader, the FFT and the spectrum
// (no GL context), then the tool feeding a fixture that draws its buffer as
// bars, one per element.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "system/HostError.h"
#include "media/PngFile.h"
#include "media/FrequencyBands.h"
#include "TempFolder.h"
#include "ToolRun.h"
#include "media/WavFile.h"

namespace {

using ffglhost::ElementOfFrequency;
using ffglhost::Fft;
using ffglhost::HostError;
using ffglhost::ParseWav;
using ffglhost::Sound;
using ffglhost::SpectrumAt;
using kivtest::FixturePlugin;
using kivtest::RunTool;
using kivtest::TempFolder;

// WAV bytes as recorders write them: format code, channels, rate, bits and
// the raw sample data; `extensible` uses WAVE_FORMAT_EXTENSIBLE.
std::vector<uint8_t> WavBytes(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                              const std::vector<uint8_t>& data, bool extensible = false) {
  std::vector<uint8_t> out;
  const auto put = [&out](uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  const auto tag = [&out](const char* text) { out.insert(out.end(), text, text + 4); };
  const uint32_t formatSize = extensible ? 40 : 16;
  tag("RIFF");
  put(4 + 8 + formatSize + 8 + 4 + 8 + data.size() + (data.size() & 1), 4);
  tag("WAVE");
  tag("fmt ");
  put(formatSize, 4);
  put(extensible ? 0xFFFE : format, 2);
  put(channels, 2);
  put(rate, 4);
  put(rate * channels * (bits / 8), 4);
  put(channels * (bits / 8), 2);
  put(bits, 2);
  if (extensible) {
    put(22, 2);      // extension size
    put(bits, 2);    // valid bits
    put(0, 4);       // channel mask
    put(format, 2);  // the sub-format's leading code
    for (int i = 0; i < 14; ++i) out.push_back(0);
  }
  tag("LIST");  // a chunk readers must skip
  put(4, 4);
  tag("INFO");
  tag("data");
  put(data.size(), 4);
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
  return out;
}

std::vector<uint8_t> Int16s(const std::vector<int>& values) {
  std::vector<uint8_t> out;
  for (int v : values) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  return out;
}

std::vector<uint8_t> Floats(const std::vector<float>& values) {
  std::vector<uint8_t> out(values.size() * 4);
  std::memcpy(out.data(), values.data(), out.size());
  return out;
}

// A sine as 16-bit mono PCM.
std::vector<uint8_t> SineWav(double hertz, double amplitude, uint32_t rate, double seconds) {
  std::vector<int> values;
  for (int i = 0; i < static_cast<int>(rate * seconds); ++i)
    values.push_back(static_cast<int>(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * hertz * i / rate))));
  return WavBytes(1, 1, rate, 16, Int16s(values));
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct WavCase {
  const char* name;
  std::vector<uint8_t> bytes;
  uint32_t rate;
  std::vector<float> samples;  // mono
};

TEST(WavFileTest, ReadsPcmAndFloatMixedDownToMono) {
  const std::vector<WavCase> cases = {
      {"16-bit mono",
       WavBytes(1, 1, 44100, 16, Int16s({0, 16384, -32768, 32767})),
       44100,
       {0.0f, 0.5f, -1.0f, 32767.0f / 32768.0f}},
      // Left and right averaged: a channel each way cancels.
      {"16-bit stereo", WavBytes(1, 2, 48000, 16, Int16s({16384, -16384, 16384, 0})), 48000, {0.0f, 0.25f}},
      {"32-bit float stereo", WavBytes(3, 2, 22050, 32, Floats({0.5f, 0.25f, -1.0f, -1.0f})), 22050, {0.375f, -1.0f}},
      {"8-bit unsigned", WavBytes(1, 1, 8000, 8, {128, 192, 0}), 8000, {0.0f, 0.5f, -1.0f}},
      {"24-bit", WavBytes(1, 1, 96000, 24, {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0}), 96000, {0.5f, -0.5f}},
      {"extensible 16-bit", WavBytes(1, 1, 44100, 16, Int16s({-16384}), true), 44100, {-0.5f}},
      {"float NaN read as silence", WavBytes(3, 1, 44100, 32, Floats({std::nanf(""), 0.5f})), 44100, {0.0f, 0.5f}},
  };
  for (const WavCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Sound sound = ParseWav(c.bytes, "case.wav");
    EXPECT_EQ(sound.sampleRate, c.rate);
    EXPECT_FALSE(sound.loops);
    ASSERT_EQ(sound.samples.size(), c.samples.size());
    for (size_t i = 0; i < c.samples.size(); ++i) EXPECT_NEAR(sound.samples[i], c.samples[i], 1e-6f) << i;
  }
}

TEST(WavFileTest, FaultyFilesAreClearErrors) {
  const std::vector<uint8_t> good = WavBytes(1, 1, 44100, 16, Int16s({1, 2, 3, 4}));
  std::vector<uint8_t> truncated(good.begin(), good.end() - 3);
  std::vector<uint8_t> noData(good.begin(), good.begin() + 12 + 8 + 16);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "is not a WAV file"},
      {"garbage", {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "is not a WAV file"},
      {"truncated data", truncated, "is truncated: its \"data\" chunk claims 8 bytes, 5 are left"},
      {"no data chunk", noData, "has no sound data"},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12), "no format chunk"},
      {"12-bit", WavBytes(1, 1, 44100, 12, Int16s({1})), "12-bit samples cannot be read"},
      {"ADPCM", WavBytes(2, 1, 44100, 16, Int16s({1})), "format 2 with 16-bit samples cannot be read"},
      {"no channels", WavBytes(1, 0, 44100, 16, Int16s({1})), "not consistent"},
      {"rate 0", WavBytes(1, 1, 0, 16, Int16s({1})), "not consistent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ParseWav(c.bytes, "bad.wav");
      ADD_FAILURE() << "no error";
    } catch (const HostError& error) {
      EXPECT_NE(std::string(error.what()).find("bad.wav"), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// The FFT against a plain DFT, at every size a test can check by hand and one
// real window.
TEST(SpectrumTest, FftMatchesTheDiscreteFourierTransform) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  for (size_t n : {1u, 2u, 4u, 8u, 64u, 1024u}) {
    SCOPED_TRACE(n);
    std::vector<std::complex<float>> input(n);
    for (auto& v : input) v = {value(random), value(random)};
    std::vector<std::complex<float>> fast = input;
    Fft(fast);
    for (size_t k = 0; k < n; ++k) {
      std::complex<double> sum = 0.0;
      for (size_t t = 0; t < n; ++t)
        sum += std::complex<double>(input[t]) * std::polar(1.0, -2.0 * M_PI * static_cast<double>(k * t) / n);
      EXPECT_NEAR(fast[k].real(), sum.real(), 1e-3 * std::sqrt(n)) << k;
      EXPECT_NEAR(fast[k].imag(), sum.imag(), 1e-3 * std::sqrt(n)) << k;
    }
  }
  std::vector<std::complex<float>> odd(12);
  EXPECT_THROW(Fft(odd), std::invalid_argument);
}

Sound Sine(double hertz, float amplitude, uint32_t rate, double seconds) {
  Sound sound;
  sound.sampleRate = rate;
  for (int i = 0; i < static_cast<int>(rate * seconds); ++i)
    sound.samples.push_back(amplitude * static_cast<float>(std::sin(2.0 * M_PI * hertz * i / rate)));
  return sound;
}

// A sine lights the element that holds its frequency at its amplitude (a
// full-scale sine on a bin reads 1) and leaves the elements away from it dark.
TEST(SpectrumTest, ASineLightsItsElementAtItsAmplitude) {
  struct Case {
    double hertz;
    float amplitude;
    uint32_t rate, elements, element;
  };
  // Bins are rate / 1024 apart and shared out evenly from 0 Hz to the Nyquist frequency.
  const std::vector<Case> cases = {
      {7579.7, 0.8f, 44100, 16, 5},           // the middle of element 5 (1378 Hz each)
      {1000.0, 0.5f, 44100, 16, 0},           // the test tone
      {43.066 * 100, 1.0f, 44100, 512, 100},  // one bin per element: exactly bin 100
      {5000.0, 0.5f, 22050, 16, 7},           // the rate matters: 689 Hz per element
      {20000.0, 0.3f, 48000, 8, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hertz << " Hz at " << c.rate << " Hz into " << c.elements);
    EXPECT_EQ(ElementOfFrequency(c.hertz, c.rate, c.elements), c.element);
    const std::vector<float> spectrum = SpectrumAt(Sine(c.hertz, c.amplitude, c.rate, 0.5), 0.25, c.elements);
    ASSERT_EQ(spectrum.size(), c.elements);
    // A frequency between two bins reads a little less (the Hann window's scalloping: at most 1.42 dB).
    EXPECT_LE(spectrum[c.element], c.amplitude * 1.01f);
    EXPECT_GE(spectrum[c.element], c.amplitude * 0.84f);
    for (uint32_t e = 0; e < c.elements; ++e) {
      if (e + 1 < c.element || e > c.element + 1) {
        EXPECT_LT(spectrum[e], 0.01f) << "element " << e;
      }
    }
  }
}

TEST(SpectrumTest, SilenceOutsideAFileLoopsForTheToneAndOddTimesAreSafe) {
  const Sound file = Sine(1000.0, 0.5f, 44100, 0.5);
  for (double seconds : {-1.0, 0.6, 1e12, std::nan(""), static_cast<double>(INFINITY)}) {
    SCOPED_TRACE(seconds);
    for (float v : SpectrumAt(file, seconds, 16)) EXPECT_EQ(v, 0.0f);
  }
  const Sound tone = ffglhost::TestTone();
  EXPECT_TRUE(tone.loops);
  EXPECT_EQ(tone.sampleRate, ffglhost::kTestToneSampleRate);
  // An hour in, the tone still sounds and the spectrum stays finite.
  for (double seconds : {0.5, 3600.25}) {
    const std::vector<float> spectrum = SpectrumAt(tone, seconds, 16);
    EXPECT_NEAR(spectrum[0], ffglhost::kTestToneAmplitude, 0.08f) << seconds;
    for (float v : spectrum) EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
  }
  EXPECT_TRUE(SpectrumAt(tone, 1.0, 0).empty());
}

// The height of the lit bar of element `element` of a 32x16 picture of the
// bars fixture (two columns per element): rows from the bottom that are white.
int BarHeight(const ffglhost::Image& image, int element) {
  int height = 0;
  for (int y = image.height - 1; y >= 0 && image.pixel(2 * element, y)[0] > 128; --y) ++height;
  return height;
}

// The fixture draws what it was fed: a 7.58 kHz tone at 0.8 lights element 5
// to 0.8 of the height, the built-in 1 kHz tone at 0.5 element 0 to half.
TEST(AudioCommandTest, RenderFeedsTheSpectrumOfTheSoundToTheFixture) {
  TempFolder folder;
  WriteFile(folder.File("tone.wav"), SineWav(7579.7, 0.8, 44100, 0.2));
  struct Case {
    std::vector<std::string> audio;
    int element, height;
    const char* note;
  };
  const std::vector<Case> cases = {
      {{"--audio", folder.File("tone.wav")}, 5, 13, "tone.wav (44100 Hz, 1 channel, 0.20 s) to FFT (16 elements)"},
      {{}, 0, 8, "sound: the built-in test tone (1 kHz sine at half of full scale, 44100 Hz) to FFT (16 elements)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    const std::string out = folder.File("out" + std::to_string(c.element));
    std::vector<std::string> arguments = {"render",     FixturePlugin("fft_bars"),
                                          "--size",     "32x16",
                                          "--frames",   "2",
                                          "--no-sheet", "--no-preview",
                                          "--no-video", "--out",
                                          out};
    arguments.insert(arguments.end(), c.audio.begin(), c.audio.end());
    const auto result = RunTool(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find(c.note), std::string::npos) << result.err;
    const ffglhost::Image frame = ffglhost::ReadPng(out + "/frame_00001.png");
    for (int element = 0; element < 16; ++element)
      EXPECT_NEAR(BarHeight(frame, element), element == c.element ? c.height : 0, 1) << "element " << element;
  }
}

TEST(AudioCommandTest, UnreadableSoundExitsOneBeforeAnyFrameAndUnusedSoundWarns) {
  TempFolder folder;
  WriteFile(folder.File("garbage.wav"), {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e', '!', '!', '!'});
  WriteFile(folder.File("tone.wav"), SineWav(1000.0, 0.5, 44100, 0.1));
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    const char* message;
  };
  const std::string out = folder.File("out");
  const std::vector<Case> cases = {
      {{"render", FixturePlugin("fft_bars"), "--audio", folder.File("garbage.wav"), "--out", out},
       1,
       "garbage.wav is not a WAV file (no RIFF/WAVE header)"},
      {{"render", FixturePlugin("fft_bars"), "--audio", folder.File("missing.wav"), "--out", out},
       1,
       "cannot read the sound"},
      {{"render", FixturePlugin("fft_bars"), "--out", out, "--audio"}, 2, "--audio needs a value"},
      {{"validate", FixturePlugin("fft_bars"), "--audio", folder.File("garbage.wav")}, 1, "is not a WAV file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto result = RunTool(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(out + "/frame_00000.png"));
  }
  // A plug-in without an FFT buffer parameter renders and says the sound went unused.
  const auto unused = RunTool({"render", FixturePlugin("passthrough"), "--size", "16x8", "--frames", "1", "--no-sheet",
                               "--no-preview", "--no-video", "--audio", folder.File("tone.wav"), "--out", out});
  EXPECT_EQ(unused.exitCode, 0) << unused.err;
  EXPECT_NE(unused.err.find("--audio is not used: Fixture Pass has no FFT buffer parameter"), std::string::npos)
      << unused.err;
}

}  // namespace
