// The spectrum a host hands an FFT buffer parameter: a radix-2 FFT of the
// sound around the frame's time, through a Hann window.
#pragma once
#include <complex>
#include <cstdint>
#include <vector>

#include "media/WavFile.h"

namespace ffglhost {

// Samples per transform: 23 ms at 44.1 kHz, bins 43 Hz apart.
constexpr size_t kSpectrumWindow = 1024;

// In-place forward FFT (no scaling); the size must be a power of two.
void Fft(std::vector<std::complex<float>>& values);

// `elements` values for the sound at `seconds`: the kSpectrumWindow samples
// centred there (an offline render shows what is heard at that moment)
// through a Hann window, their magnitudes scaled so
// that a full-scale sine on a bin reads 1, and bins 0 .. window/2 - 1 (0 Hz
// up to the Nyquist frequency, linearly) shared out evenly among the
// elements, each the largest of its bins, clamped to 0..1.
std::vector<float> SpectrumAt(const Sound& sound, double seconds, uint32_t elements);

// The element whose bins hold `hertz` in a spectrum of `elements` values.
uint32_t ElementOfFrequency(double hertz, uint32_t sampleRate, uint32_t elements);

}  // namespace ffglhost
