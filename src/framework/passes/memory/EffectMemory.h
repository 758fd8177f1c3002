// Effect memory: what an effect may switch on to remember and to draw in two
// stages. The echo history keeps up to four past input frames, captured at a
// fixed interval; the pre-pass target holds the effect's fxPre stage at a
// smaller size; the state pair is the effect's own ping-pong memory, drawn by
// its fxState stage and read back the next frame.
//
// EffectMemory owns these targets and the bookkeeping around them (stored
// sizes, the echo ring, the capture and state times). It decides what is due;
// MemoryGroup, which owns it with its programs, draws the "hist", "pre" and
// "state" groups.
// Like every target holder here, its destructor makes no GL call: Release()
// frees the GL objects inside the host's GL release.
#pragma once
#include <GL/glew.h>

#include <array>
#include <functional>
#include <optional>

#include "ffgl/FFGLFBO.h"
#include "framework/core/FrameMath.h"
#include "framework/core/TextureUnits.h"
#include "framework/gl/RenderTargets.h"
#include "framework/passes/FrameTextures.h"
#include "host/FrameClock.h"

namespace kivfx {

// Echo slots and state targets hold at most 1920 x 1080 pixels each.
constexpr double kMemoryPixelBudget = 2073600.0;
constexpr int kMinimumMemorySide = 8;
// A "Delay" parameter shorter than this still waits this long between captures.
constexpr float kMinimumEchoDelay = 0.02f;
// A longer pause of the host clock refills every echo slot.
constexpr double kEchoRefillGap = 1.5;
// Above this render height the pre target is never less high; at or below it
// the pre-pass runs at full size.
constexpr int kPreMinimumHeight = 720;
constexpr double kPreMinimumBudget = 4096.0;

// Echo slot size: max(8, nearest(w * historyScale)) by the same for h, then
// reduced to the pixel budget (truncated, each side at least 8).
PixelSize EchoSize(int viewportWidth, int viewportHeight, float historyScale);
// State pair size: the same rule with stateScale.
PixelSize StateSize(int viewportWidth, int viewportHeight, float stateScale);
// Pre target size from the render size: preScale of the height, but at least
// 720 high above 720 and the full size at or below it; then the budget
// (prePixelBudget, never below 4096). A fixed size with a width above 0
// replaces all of it.
PixelSize PreSize(PixelSize renderSize, float preScale, double prePixelBudget, PixelSize fixedSize);
// 32-bit float texels for a fixed pre size, 16-bit otherwise.
GLenum PreFormat(PixelSize fixedSize);

// Seconds between echo captures: the effect's "Delay" (at least 0.02 s) when
// it has one, otherwise historyInterval as it stands.
float EchoInterval(std::optional<float> delay, float historyInterval);

// The slot that echoTex<i> shows: newest first (the slot written last), the
// oldest repeated for i beyond the slot count.
int EchoSlot(int i, int writeIndex, int slotCount);

// What one "hist" group does.
enum class EchoCapture { None, One, Refill };
// From the last capture time (below 0: none), the host clock, the interval
// and whether the slots were just made. A backwards step or a pause of more
// than 1.5 s refills every slot.
EchoCapture DecideEchoCapture(double lastCaptureTime, double hostTime, float interval, bool slotsJustCreated);

class EffectMemory {
 public:
  // Creates one target (released first). Tests replace it to see what the
  // pipeline does when video memory runs out.
  using TargetFactory = std::function<bool(ffglex::FFGLFBO& target, PixelSize size, GLenum format)>;
  void SetTargetFactory(TargetFactory factory);

  // --- Echo history ("hist").
  // Captures the current input at host time `t`: every slot on a refill, else
  // the slot at the write index once `interval` has passed. `draw` draws the
  // current input into one slot. The slots are (re)made first at `size`; when
  // that fails nothing is captured. Returns the number of slots drawn.
  int CaptureEcho(int slotCount, PixelSize size, double t, float interval,
                  const std::function<void(const ffglex::FFGLFBO& slot)>& draw);
  // Makes the slots exist at `size` ahead of CaptureEcho, which then makes
  // nothing; slots made new here are refilled by the next capture.
  bool PrepareEcho(int slotCount, PixelSize size);
  // What the main pass binds at host time `t`; nothing while the slots do not exist.
  std::optional<EchoBinding> EchoInputs(double t) const;

  // --- Pre-pass ("pre").
  // Makes the pre target exist at `size` in `format`; false when it cannot.
  bool EnsurePreTarget(PixelSize size, GLenum format);
  // The pre target, or null while it does not exist.
  const ffglex::FFGLFBO* PreTarget() const;

  // --- State passes ("state").
  // Makes the state pair exist at `size`, steps the state clock to host time
  // `t` and clears the pair when the state resets. False when the pair cannot
  // be created: no state pass this frame (the state time still advances).
  bool BeginStateFrame(PixelSize size, double t);
  PingPong& StatePair() { return statePair_; }
  // The newest state target, or null while the pair does not exist.
  const ffglex::FFGLFBO* StateTarget() const;
  float StateDt() const { return stateStep_.dt; }

  // GL release: every target goes, sizes become 0 x 0, the write index 0 and
  // the last capture and state times -1.
  void Release();

  // Stored sizes (0 x 0 while the group does not exist), for tests and diagnostics.
  PixelSize EchoSlotSize() const { return echoSize_; }
  PixelSize PreTargetSize() const { return preSize_; }
  PixelSize StatePairSize() const { return stateSize_; }
  int EchoSlotCount() const { return echoSlotCount_; }
  int EchoWriteIndex() const { return echoWriteIndex_; }
  double LastCaptureTime() const { return lastCaptureTime_; }
  double CaptureTime(int slot) const { return captureTimes_[slot]; }
  double LastStateTime() const { return stateStep_.lastTime; }
  const ffglex::FFGLFBO& EchoSlotTarget(int slot) const { return echoSlots_[slot]; }

 private:
  bool Create(ffglex::FFGLFBO& target, PixelSize size, GLenum format) const;
  // True when the slots exist at `size`; sets `recreated` when they were made now.
  bool EnsureEchoSlots(int slotCount, PixelSize size, bool& recreated);

  TargetFactory factory_;

  std::array<ffglex::FFGLFBO, kMaxEchoSlots> echoSlots_;
  PixelSize echoSize_;
  int echoSlotCount_ = 0;  // slots made at the last creation
  int echoWriteIndex_ = 0;
  bool echoSlotsNew_ = false;  // PrepareEcho made the slots; the next capture refills them
  std::array<double, kMaxEchoSlots> captureTimes_{};
  double lastCaptureTime_ = -1.0;

  ffglex::FFGLFBO preTarget_;
  PixelSize preSize_;

  PingPong statePair_;
  PixelSize stateSize_;
  StateStep stateStep_;
};

}  // namespace kivfx
