/*
 * Turns a Sound into a fixed number of spectrum values in 0..1 for one moment. SpectrumAt takes
 * kSpectrumWindow samples centred on that time, applies a Hann window, runs them through Fft, and
 * gives each element the peak scaled magnitude over its share of the lower half of the bins.
 * BinsOf is the single rule for that sharing, so ElementOfFrequency, which maps a frequency back
 * to an element, agrees with SpectrumAt for the same element count.
 */
#include "media/FrequencyBands.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ffglhost {

namespace {

constexpr double kPi = 3.14159265358979323846;  // M_PI is not standard C++
// Only the first half of the transform is read, because for real input the upper half mirrors it.
constexpr size_t kBins = kSpectrumWindow / 2;

// Bins [first, last) of element `element`; every element gets at least one.
void BinsOf(uint32_t element, uint32_t elements, size_t& first, size_t& last) {
  // With 512 bins over 3 elements this gives 0..170, 170..341 and 341..512; over 1024 elements,
  // elements 0 and 1 both get bin 0.
  first = static_cast<size_t>(static_cast<uint64_t>(element) * kBins / elements);
  last = std::max(first + 1, static_cast<size_t>(static_cast<uint64_t>(element + 1) * kBins / elements));
}

}  // namespace

void Fft(std::vector<std::complex<float>>& values) {
  const size_t n = values.size();
  if (n == 0 || (n & (n - 1)) != 0) throw std::invalid_argument("Fft: the size must be a power of two");
  // Bit-reversed order, then butterflies of growing span.
  for (size_t i = 1, j = 0; i < n; ++i) {
    // j holds the bit reversal of i, advanced by a carry from the top bit down: for n = 8, i = 1
    // gives j = 4 and i = 3 gives j = 6; swapping only when i < j moves each pair once.
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(values[i], values[j]);
  }
  for (size_t span = 2; span <= n; span <<= 1) {
    const double angle = -2.0 * kPi / static_cast<double>(span);
    for (size_t start = 0; start < n; start += span)
      for (size_t k = 0; k < span / 2; ++k) {
        const std::complex<float> twiddle(static_cast<float>(std::cos(angle * k)),
                                          static_cast<float>(std::sin(angle * k)));
        const std::complex<float> odd = values[start + k + span / 2] * twiddle;
        values[start + k + span / 2] = values[start + k] - odd;
        values[start + k] += odd;
      }
  }
}

std::vector<float> SpectrumAt(const Sound& sound, double seconds, uint32_t elements) {
  std::vector<float> result(elements, 0.0f);
  if (elements == 0 || sound.samples.empty() || !std::isfinite(seconds)) return result;
  const long long count = static_cast<long long>(sound.samples.size());
  // Clamping first keeps the floored product within long long for any finite time; 0.5 s at 44100
  // Hz centres on sample 22050.
  const long long centre = static_cast<long long>(std::floor(std::clamp(seconds, -1e9, 1e9) * sound.sampleRate));
  std::vector<std::complex<float>> values(kSpectrumWindow);
  double windowSum = 0.0;
  for (size_t i = 0; i < kSpectrumWindow; ++i) {
    long long index = centre - static_cast<long long>(kSpectrumWindow / 2) + static_cast<long long>(i);
    // A looping sound wraps from both ends, so index -5 in 100 samples reads sample 95; otherwise
    // out-of-range indices read as silence.
    if (sound.loops) index = ((index % count) + count) % count;
    const float sample = index >= 0 && index < count ? sound.samples[static_cast<size_t>(index)] : 0.0f;
    const double hann = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / kSpectrumWindow);
    windowSum += hann;
    values[i] = static_cast<float>(hann) * sample;
  }
  Fft(values);
  // A sine of amplitude A on a bin reads A * windowSum / 2 there.
  const float scale = static_cast<float>(2.0 / windowSum);
  for (uint32_t element = 0; element < elements; ++element) {
    size_t first = 0, last = 0;
    BinsOf(element, elements, first, last);
    float peak = 0.0f;
    for (size_t bin = first; bin < last && bin < kBins; ++bin) peak = std::max(peak, std::abs(values[bin]) * scale);
    result[element] = std::clamp(peak, 0.0f, 1.0f);
  }
  return result;
}

uint32_t ElementOfFrequency(double hertz, uint32_t sampleRate, uint32_t elements) {
  // 1000 Hz at 44100 Hz gives 23.2, which rounds to bin 23.
  const size_t bin = static_cast<size_t>(std::lround(hertz * kSpectrumWindow / sampleRate));
  for (uint32_t element = 0; element < elements; ++element) {
    size_t first = 0, last = 0;
    BinsOf(element, elements, first, last);
    if (bin >= first && bin < last) return element;
  }
  return elements ? elements - 1 : 0;
}

}  // namespace ffglhost
