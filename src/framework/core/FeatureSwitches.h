// The one record of features a failure switched off. A program that does not
// compile switches its feature off until the GL release; a target that
// cannot be made switches it off for the frame, and the next frame tries
// again. The plan leaves a switched-off feature's passes out of the list, so
// no group keeps a flag of its own, and the frame report shows what was off.
#pragma once
#include <cstdint>

namespace kivfx {

enum class Feature : uint8_t { Stabilisation, Reveal, Echo, Pre, State, ScaledOutput, Debris };
inline constexpr int kFeatureCount = static_cast<int>(Feature::Debris) + 1;

class FeatureSwitches {
 public:
  // A program of the feature did not compile: off until Reset().
  void OffUntilRelease(Feature feature) { untilRelease_ |= Bit(feature); }
  // A target of the feature could not be made: off for this frame.
  void OffForFrame(Feature feature) { forFrame_ |= Bit(feature); }
  bool IsOff(Feature feature) const { return ((untilRelease_ | forFrame_) & Bit(feature)) != 0; }
  bool IsOffUntilRelease(Feature feature) const { return (untilRelease_ & Bit(feature)) != 0; }
  // Every feature off now, one bit per Feature.
  uint32_t Off() const { return untilRelease_ | forFrame_; }

  // A frame starts: what was off for the last one is tried again.
  void NewFrame() { forFrame_ = 0; }
  // GL release: every feature may try again.
  void Reset() { untilRelease_ = forFrame_ = 0; }

 private:
  static uint32_t Bit(Feature feature) { return 1u << static_cast<int>(feature); }
  uint32_t untilRelease_ = 0;
  uint32_t forFrame_ = 0;
};

}  // namespace kivfx
