/*
 * Keeps the effect's memory targets and decides when they are due. The echo slots form a ring: a
 * refill draws every slot and resets the write index, a single capture overwrites the slot at the
 * write index and advances it, and EchoInputs reads the ring back newest first. The pre target and
 * the state pair are made again only when their size (and, for the pre target, its format) changes
 * or they are gone. When a target cannot be made, its stored size is set to 0 x 0, and the getters
 * then report nothing. Every target is made through Create, so a test factory sees each of them.
 */
#include "framework/passes/memory/EffectMemory.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kivfx {
namespace {

// Texel formats: 8-bit echo copies of the input, 16-bit float for the state pair and the scaled
// pre target, and 32-bit float for a fixed pre size.
constexpr GLenum kEchoFormat = GL_RGBA8;
constexpr GLenum kStateFormat = GL_RGBA16F;
constexpr GLenum kPreFormat = GL_RGBA16F;
constexpr GLenum kFixedPreFormat = GL_RGBA32F;

// Both sides scaled by 1 / sqrt(w * h / budget) when the pixel count is over
// the budget, truncated toward zero, each at least 8.
PixelSize WithinBudget(PixelSize size, double budget) {
  const double quotient = static_cast<double>(size.width) * static_cast<double>(size.height) / budget;
  // The negated test also returns the size unchanged when the quotient is not a number. Example:
  // 3840 x 2160 against 2073600 gives a quotient of 4, a factor of 0.5, and so 1920 x 1080.
  if (!(quotient > 1.0)) return size;
  const double factor = 1.0 / std::sqrt(quotient);
  return {std::max(kMinimumMemorySide, static_cast<int>(size.width * factor)),
          std::max(kMinimumMemorySide, static_cast<int>(size.height * factor))};
}

// max(8, nearest(side * scale)), the product in single precision.
int ScaledSide(int side, float scale) {
  return std::max(kMinimumMemorySide, NearestInteger(static_cast<float>(side) * scale));
}

PixelSize ViewportMemorySize(int viewportWidth, int viewportHeight, float scale) {
  // Each side is scaled and raised to at least 8 first; only then is the pixel count held to the
  // budget.
  return WithinBudget({ScaledSide(viewportWidth, scale), ScaledSide(viewportHeight, scale)}, kMemoryPixelBudget);
}

// A host time that is not a number is never stored: the next frame then
// starts over as after a GL release.
double StoredTime(double hostTime) { return std::isnan(hostTime) ? -1.0 : hostTime; }

}  // namespace

PixelSize EchoSize(int viewportWidth, int viewportHeight, float historyScale) {
  return ViewportMemorySize(viewportWidth, viewportHeight, historyScale);
}

PixelSize StateSize(int viewportWidth, int viewportHeight, float stateScale) {
  return ViewportMemorySize(viewportWidth, viewportHeight, stateScale);
}

PixelSize PreSize(PixelSize renderSize, float preScale, double prePixelBudget, PixelSize fixedSize) {
  // A fixed size bypasses the scale, the minimum height and the budget alike.
  if (fixedSize.width > 0) return fixedSize;
  const float renderHeight = static_cast<float>(renderSize.height);
  float s = preScale;
  float ph = renderHeight * s;
  // Example: a render size of 1920 x 1080 at preScale 0.5 gives a height of 540, below 720, so s
  // becomes 720 / 1080 and the size 1280 x 720. A render size of 640 x 480 at 0.5 is at or below
  // 720 high, so it stays 640 x 480. A scale above 1 is kept in both branches.
  if (renderSize.height > kPreMinimumHeight) {
    if (ph < static_cast<float>(kPreMinimumHeight)) {
      s = static_cast<float>(kPreMinimumHeight) / renderHeight;
      ph = renderHeight * s;
    }
  } else if (ph < renderHeight) {
    s = 1.0f;
    ph = renderHeight;
  }
  const PixelSize size{std::max(kMinimumMemorySide, NearestInteger(s * static_cast<float>(renderSize.width))),
                       std::max(kMinimumMemorySide, NearestInteger(ph))};
  // Written so that a budget that is not a number counts as the smallest.
  const double budget = prePixelBudget > kPreMinimumBudget ? prePixelBudget : kPreMinimumBudget;
  return WithinBudget(size, budget);
}

GLenum PreFormat(PixelSize fixedSize) { return fixedSize.width > 0 ? kFixedPreFormat : kPreFormat; }

float EchoInterval(std::optional<float> delay, float historyInterval) {
  if (delay && std::isfinite(*delay)) return std::max(kMinimumEchoDelay, *delay);
  return historyInterval;
}

int EchoSlot(int i, int writeIndex, int slotCount) {
  if (slotCount <= 0) return 0;
  const int back = std::min(i, slotCount - 1);
  // C++ % keeps the sign of the dividend, so the second modulo brings a negative remainder back
  // into the range. Example: writeIndex 1 with 4 slots gives i = 0 → slot 0 and i = 1 → slot 3,
  // and i = 5 is clamped to back 3 → slot 1.
  return ((writeIndex - 1 - back) % slotCount + slotCount) % slotCount;
}

EchoCapture DecideEchoCapture(double lastCaptureTime, double hostTime, float interval, bool slotsJustCreated) {
  // A negative last time means either that nothing has been captured since a release or that a NaN
  // host time was stored as -1.
  if (slotsJustCreated || lastCaptureTime < 0.0) return EchoCapture::Refill;
  const double gap = hostTime - lastCaptureTime;
  // The negated test also refills on a host time that is not a number.
  if (!(gap >= 0.0) || gap > kEchoRefillGap) return EchoCapture::Refill;
  // Example: last capture at 10.0, host time 10.3, interval 0.25 gives One; at 9.9 or 12.0 the
  // result is Refill.
  return gap >= interval ? EchoCapture::One : EchoCapture::None;
}

void EffectMemory::SetTargetFactory(TargetFactory factory) { factory_ = std::move(factory); }

bool EffectMemory::Create(ffglex::FFGLFBO& target, PixelSize size, GLenum format) const {
  return factory_ ? factory_(target, size, format) : RecreateTarget(target, size, format);
}

bool EffectMemory::EnsureEchoSlots(int slotCount, PixelSize size, bool& recreated) {
  recreated = false;
  // The count is clamped to at least 1, so the modulo in CaptureEcho and EchoSlot never divides by
  // zero.
  const int count = std::clamp(slotCount, 1, kMaxEchoSlots);
  // Only slot 0 is checked for existence; the stored size and count must match as well.
  if (size == echoSize_ && count == echoSlotCount_ && echoSlots_[0].Exists()) return true;
  // Every slot in the array is released, including those beyond the new count, so a smaller count
  // leaves no stale slots.
  for (ffglex::FFGLFBO& slot : echoSlots_) slot.Release();
  bool created = true;
  for (int i = 0; i < count && created; ++i) created = Create(echoSlots_[i], size, kEchoFormat);
  if (!created) {
    // Nothing half-made: the next frame tries all of them again.
    for (ffglex::FFGLFBO& slot : echoSlots_) slot.Release();
    echoSize_ = {};
    echoSlotCount_ = 0;
    return false;
  }
  echoSize_ = size;
  echoSlotCount_ = count;
  recreated = true;
  return true;
}

bool EffectMemory::PrepareEcho(int slotCount, PixelSize size) {
  bool recreated = false;
  const bool ready = EnsureEchoSlots(slotCount, size, recreated);
  // The flag stays set until CaptureEcho consumes it, so slots made here are refilled even when
  // several frames pass before a capture. A failure clears the flag.
  echoSlotsNew_ = ready && (echoSlotsNew_ || recreated);
  return ready;
}

int EffectMemory::CaptureEcho(int slotCount, PixelSize size, double t, float interval,
                              const std::function<void(const ffglex::FFGLFBO& slot)>& draw) {
  bool recreated = false;
  if (!EnsureEchoSlots(slotCount, size, recreated)) return 0;
  // The exchange clears the flag even when no capture follows, because the refill decision has
  // then already been taken for these slots.
  recreated = recreated || std::exchange(echoSlotsNew_, false);
  const EchoCapture capture = DecideEchoCapture(lastCaptureTime_, t, interval, recreated);
  if (capture == EchoCapture::None) return 0;

  int drawn = 0;
  if (capture == EchoCapture::Refill) {
    for (int slot = 0; slot < echoSlotCount_; ++slot, ++drawn) {
      draw(echoSlots_[slot]);
      captureTimes_[slot] = t;
    }
    // After a refill, slot count - 1 counts as the newest, and the next single capture overwrites
    // slot 0, the oldest.
    echoWriteIndex_ = 0;
  } else {
    // The clamp keeps the write index inside the current slots.
    const int slot = std::clamp(echoWriteIndex_, 0, echoSlotCount_ - 1);
    draw(echoSlots_[slot]);
    captureTimes_[slot] = t;
    echoWriteIndex_ = (slot + 1) % echoSlotCount_;
    drawn = 1;
  }
  // A NaN host time is stored as -1, which makes the next capture a refill.
  lastCaptureTime_ = StoredTime(t);
  return drawn;
}

std::optional<EchoBinding> EffectMemory::EchoInputs(double t) const {
  if (echoSize_.width <= 0 || echoSlotCount_ <= 0) return std::nullopt;
  EchoBinding binding;
  binding.count = echoSlotCount_;
  // All kMaxEchoSlots entries are filled: indices beyond the slot count repeat the oldest slot, so
  // every sampler has a texture.
  for (int i = 0; i < kMaxEchoSlots; ++i) {
    const int slot = EchoSlot(i, echoWriteIndex_, echoSlotCount_);
    binding.textures[i] = echoSlots_[slot].GetTexture();
    binding.ages[i] = EchoAge(t, captureTimes_[slot]);
  }
  return binding;
}

bool EffectMemory::EnsurePreTarget(PixelSize size, GLenum format) {
  // A matching size and existing target are not enough; a change of format (fixed against scaled)
  // makes the target again.
  if (size == preSize_ && preTarget_.Exists() && preTarget_.GetInternalFormat() == format) return true;
  if (Create(preTarget_, size, format)) {
    preSize_ = size;
    return true;
  }
  // On failure the size becomes 0 x 0, so PreTarget returns null and the pre pass is not read.
  preTarget_.Release();
  preSize_ = {};
  return false;
}

const ffglex::FFGLFBO* EffectMemory::PreTarget() const {
  return preSize_.width > 0 && preTarget_.Exists() ? &preTarget_ : nullptr;
}

bool EffectMemory::BeginStateFrame(PixelSize size, double t) {
  bool recreated = false;
  if (size != stateSize_ || !statePair_.Exists()) {
    // Going through Create means the test factory also applies to both targets of the pair.
    const auto create = [this](ffglex::FFGLFBO& target, PixelSize s, GLenum format) {
      return Create(target, s, format);
    };
    if (statePair_.Recreate(size, kStateFormat, create)) {
      stateSize_ = size;
      recreated = true;
    } else {
      stateSize_ = {};
    }
  }
  // The state clock runs also when the pair could not be made.
  const bool reset = stateStep_.Update(t, recreated);
  if (stateSize_.width <= 0) return false;
  // The clear comes only after the size check, so it never touches a pair that does not exist.
  if (reset) statePair_.Clear();
  return true;
}

const ffglex::FFGLFBO* EffectMemory::StateTarget() const {
  return stateSize_.width > 0 && statePair_.Exists() ? &statePair_.Newest() : nullptr;
}

void EffectMemory::Release() {
  for (ffglex::FFGLFBO& slot : echoSlots_) slot.Release();
  echoSize_ = {};
  echoSlotCount_ = 0;
  echoWriteIndex_ = 0;
  lastCaptureTime_ = -1.0;
  preTarget_.Release();
  preSize_ = {};
  statePair_.Release();
  stateSize_ = {};
  // The capture times and the PrepareEcho flag are left as they are; with the last capture time at
  // -1, the next capture refills every slot anyway.
  stateStep_.Reset();
}

}  // namespace kivfx
