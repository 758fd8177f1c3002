// Sound for plug-ins with an FFT buffer parameter: WAV files (PCM 8/16/24/32-bit
// or 32-bit float, any channel count, mixed down to mono) and the built-in
// test tone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ffglhost {

struct Sound {
  uint32_t sampleRate = 0;
  std::vector<float> samples;  // mono, -1..1
  bool loops = false;          // the test tone repeats; a file is silent past its end
  std::string description;     // "tone.wav (44100 Hz, 2 channels, 1.50 s)"
};

// The built-in test tone: a 1 kHz sine at half of full scale, 44100 Hz.
constexpr uint32_t kTestToneSampleRate = 44100;
constexpr float kTestToneHertz = 1000.0f;
constexpr float kTestToneAmplitude = 0.5f;
Sound TestTone();

// Parses the bytes of a WAV file; `name` only appears in messages. Throws
// HostError naming the fault (not a WAV file, a format it cannot read, a
// truncated chunk).
Sound ParseWav(const std::vector<uint8_t>& bytes, const std::string& name);
// Reads and parses a WAV file. Throws HostError when it cannot.
Sound ReadWav(const std::string& path);

}  // namespace ffglhost
