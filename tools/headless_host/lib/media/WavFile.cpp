/*
 * Decodes RIFF/WAVE bytes into a mono Sound of floats in -1..1, and builds a looping sine test
 * tone. ParseWav walks the chunks in order and remembers the format chunk's fields. At the first
 * data chunk it validates them, decodes each sample with Sample and averages the channels. ReadWav
 * only loads a file's bytes for it, and every failure throws HostError naming the input.
 */
#include "media/WavFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "system/HostError.h"

namespace ffglhost {

namespace {

constexpr double kPi = 3.14159265358979323846;  // M_PI is not standard C++
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr size_t kRiffHeaderSize = 12;
constexpr size_t kChunkHeaderSize = 8;
constexpr size_t kMinFormatSize = 16;
constexpr size_t kExtensibleFormatSize = 26;  // up to the first two bytes of the sub-format
constexpr uint16_t kMaxChannels = 64;

// WAV integers are little-endian; the top byte is widened before the 24-bit shift so it cannot
// shift into the sign bit of int.
uint32_t Read32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// One sample of `bits` at `p`, as -1..1.
float Sample(const uint8_t* p, uint16_t format, uint16_t bits) {
  if (format == kFormatFloat) {
    float value;
    std::memcpy(&value, p, sizeof value);
    // Non-finite float samples read as silence, so they cannot reach the spectrum.
    return std::isfinite(value) ? value : 0.0f;
  }
  switch (bits) {
    case 8: return (static_cast<float>(p[0]) - 128.0f) / 128.0f;  // 8-bit WAV is unsigned
    case 16: return static_cast<float>(static_cast<int16_t>(Read16(p))) / 32768.0f;
    case 24: {
      // The three bytes are placed in the top of a 32-bit word, and the shift back by 8
      // sign-extends: FF FF FF gives -1, and 00 00 80 gives -8388608, read as -1.0.
      const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                                 static_cast<uint32_t>(p[2]) << 24) >>
                            8;
      return static_cast<float>(value) / 8388608.0f;
    }
    // ParseWav accepts no other width, so only 32-bit PCM reaches here.
    default: return static_cast<float>(static_cast<int32_t>(Read32(p))) / 2147483648.0f;
  }
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

}  // namespace

Sound TestTone() {
  Sound tone;
  tone.sampleRate = kTestToneSampleRate;
  tone.loops = true;
  // One second holds a whole number of cycles, so the loop has no seam.
  tone.samples.resize(kTestToneSampleRate);
  for (size_t i = 0; i < tone.samples.size(); ++i)
    tone.samples[i] =
        kTestToneAmplitude *
        static_cast<float>(std::sin(2.0 * kPi * kTestToneHertz * static_cast<double>(i) / kTestToneSampleRate));
  tone.description = "the built-in test tone (1 kHz sine at half of full scale, 44100 Hz)";
  return tone;
}

Sound ParseWav(const std::vector<uint8_t>& bytes, const std::string& name) {
  const uint8_t* data = bytes.data();
  if (bytes.size() < kRiffHeaderSize || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    throw HostError(name + " is not a WAV file (no RIFF/WAVE header); give a .wav file with --audio");
  uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0;
  bool haveFormat = false;
  size_t at = kRiffHeaderSize;
  // Each chunk is an 8-byte header (a four-letter id and a little-endian size) followed by its
  // body; the loop stops when no full header remains.
  while (at + kChunkHeaderSize <= bytes.size()) {
    const uint8_t* chunk = data + at;
    const uint32_t size = Read32(chunk + 4);
    const size_t body = at + kChunkHeaderSize;
    // Comparing against the bytes left, rather than adding size to the offset, cannot overflow.
    if (size > bytes.size() - body)
      throw HostError(name + " is truncated: its \"" + std::string(reinterpret_cast<const char*>(chunk), 4) +
                      "\" chunk claims " + std::to_string(size) + " bytes, " + std::to_string(bytes.size() - body) +
                      " are left");
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < kMinFormatSize)
        throw HostError(name + ": its format chunk is too short (" + std::to_string(size) + " bytes)");
      // Fields sit at offsets 0 (code), 2 (channels), 4 (rate), 12 (block align) and 14 (bits);
      // the byte rate at 8 is skipped. A later format chunk overwrites an earlier one.
      format = Read16(data + body);
      channels = Read16(data + body + 2);
      rate = Read32(data + body + 4);
      blockAlign = Read16(data + body + 12);
      bits = Read16(data + body + 14);
      // In the extensible form, the first two bytes of the sub-format give the real code; a chunk
      // too short for them keeps 0xFFFE and is rejected below.
      if (format == kFormatExtensible && size >= kExtensibleFormatSize) format = Read16(data + body + 24);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) throw HostError(name + ": the sound data comes before its format chunk");
      const bool pcm = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
      const bool floating = format == kFormatFloat && bits == 32;
      if (!pcm && !floating)
        throw HostError(name + ": format " + std::to_string(format) + " with " + std::to_string(bits) +
                        "-bit samples cannot be read; give PCM (8, 16, 24 or 32-bit) or 32-bit float");
      // Block align must be one sample for every channel: 16-bit stereo needs 4 bytes.
      if (channels == 0 || channels > kMaxChannels || rate == 0 || blockAlign != channels * (bits / 8))
        throw HostError(name + ": its format chunk is not consistent (" + std::to_string(channels) + " channels, " +
                        std::to_string(rate) + " Hz, blocks of " + std::to_string(blockAlign) + " bytes)");
      Sound sound;
      sound.sampleRate = rate;
      // A trailing partial frame is dropped: 10 bytes of 16-bit stereo give 2 frames.
      const size_t frames = size / blockAlign;
      sound.samples.resize(frames);
      const size_t bytesPerSample = bits / 8;
      for (size_t frame = 0; frame < frames; ++frame) {
        float sum = 0.0f;
        for (uint16_t channel = 0; channel < channels; ++channel)
          sum += Sample(data + body + frame * blockAlign + channel * bytesPerSample, format, bits);
        // Left 0.5 and right -0.5 average to 0.
        sound.samples[frame] = sum / static_cast<float>(channels);
      }
      sound.description = name + " (" + std::to_string(rate) + " Hz, " + std::to_string(channels) + " channel" +
                          (channels == 1 ? "" : "s") + ", " + Seconds(static_cast<double>(frames) / rate) + ")";
      // Only the first data chunk is decoded; later chunks are never looked at.
      return sound;
    }
    at = body + size + (size & 1);  // chunks are padded to an even size
  }
  // Running out of chunks means either no data chunk followed the format or no format chunk was
  // seen.
  throw HostError(name + (haveFormat ? " has no sound data (no data chunk)" : " is truncated: no format chunk"));
}

Sound ReadWav(const std::string& path) {
  std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
  if (!file) throw HostError("cannot read the sound " + path + " (no such file, or not readable)");
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return ParseWav(bytes, path);
}

}  // namespace ffglhost
