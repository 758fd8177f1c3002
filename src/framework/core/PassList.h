// The frame as a list of passes. Every pass is declared once, below and in
// PassList.cpp: its name, its group, the textures it reads and the ones it
// writes. The plan of a frame picks the passes that run (PassList::Plan),
// the groups make the targets those passes write before anything draws, and
// the draw runs the list in its order. No GL here: the list of any
// configuration can be built, checked (DataFlowFaults) and drawn
// (DataFlowMarkdown) without a context.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/FrameMath.h"
#include "framework/core/PassGroup.h"

namespace kivfx {

// The pictures of a frame, by what they hold. Two of them may live in one
// render target at different times (the mask pass's output and the blurred
// mask share the first field target); each is written by one pass, or by a
// ping-pong history that reads its last picture and writes the other.
enum class Texture : uint8_t {
  HostInput,           // the host's input texture
  FrameInput,          // what the frame works from: the stabilised input when "stab" ran, else the host's
  StabilisedInput,     // history
  Reveal,              // history: the motion trail at input size
  FieldMask,           // r person mask, a luma
  MotionLuma,          // the mask pass's luma for the motion pass
  FieldBlurX,          // the mask blurred along x
  FieldBlur,           // the mask blurred along both axes
  MaskField,           // history: the mask field smoothed over time
  MotionField,         // history
  PhysicsDifferences,  // the signal's differences for the physics pass
  Spring,              // history, written with Physics in one draw
  Physics,             // history: body velocity and displacement
  Inertia,             // the displacement low-passed at field size
  EchoSlots,           // history: past inputs
  Pre,                 // the effect's pre stage
  State,               // history: the effect's own memory
  ScaleTarget,         // the main picture below full render scale (pooled)
  EffectTarget,        // the main picture under the debris (pooled)
  DebrisState,         // history: the pieces' four stages
  DebrisAtlas,         // history: the picture each piece took with it
  DebrisTiles,         // the pieces listed per screen tile
  HostOutput,          // the host's framebuffer, inside the host viewport
  None,                // ends a list of uses
};
inline constexpr int kTextureCount = static_cast<int>(Texture::None);

// Where a texture's size comes from.
enum class SizeRule : uint8_t {
  Input,            // the input's hardware size
  StabilisedInput,  // the input's hardware size, within the render size below full scale
  Field,            // 480 x field height
  Render,           // the host viewport times the render scale
  Host,             // the host viewport
  Echo,             // the host viewport times historyScale, within the memory budget
  Pre,              // from the render size, preScale and the pre budget
  State,            // the host viewport times stateScale, within the memory budget
  DebrisPieces,     // one texel per piece
  DebrisAtlas,      // one tile per piece
  DebrisTiles,      // one texel per screen tile of the host viewport
};
inline constexpr int kSizeRuleCount = static_cast<int>(SizeRule::DebrisTiles) + 1;
// In SizeRule order, for people.
extern const std::array<const char*, kSizeRuleCount> kSizeRuleNames;

// The sizes of one frame, one per rule; the plan works them out.
struct FrameSizes {
  std::array<PixelSize, kSizeRuleCount> sizes{};
  PixelSize& operator[](SizeRule rule) { return sizes[static_cast<int>(rule)]; }
  PixelSize operator[](SizeRule rule) const { return sizes[static_cast<int>(rule)]; }
};

// How a texture lives from frame to frame.
enum class Lifetime : uint8_t {
  FromHost,  // given by the host each frame
  Frame,     // written in the frame before it is read
  History,   // keeps its last picture: a read before this frame's write sees the last frame's
  Alias,     // names another texture, chosen by the list (FrameInput)
};

struct TextureDeclaration {
  Texture texture;
  const char* name;
  SizeRule size;
  Lifetime lifetime;
};

// Every pass of any frame, in the order a frame runs them.
enum class Pass : uint8_t {
  Stab,
  Reveal,
  Mask,
  BlurX,
  BlurY,
  FieldSmoothing,
  Motion,
  PhysicsDifferences,
  Physics,
  InertiaLowPass,
  EchoCapture,
  Pre,
  State,
  MainDirect,
  MainScaled,
  MainDebris,
  Blit,
  DebrisSimulation,
  DebrisAtlas,
  DebrisCulling,
  DebrisPlain,
  DebrisDrawing,
};
inline constexpr int kPassCount = static_cast<int>(Pass::DebrisDrawing) + 1;

// A condition of the frame that a texture use depends on.
enum class When : uint8_t {
  Always,
  Motion,          // the framework's motion field
  InertiaLowPass,  // the inertia low-pass runs
  MotionReveal,    // the effect has the motion reveal
  Echo,            // the echo capture runs
  PreStage,        // the pre-pass runs
  StateStage,      // the state passes run
};

struct TextureUse {
  Texture texture = Texture::None;
  When when = When::Always;
  // A write that draws over what an earlier pass of the frame left there
  // (only where it covers), not a picture of its own.
  bool over = false;
};

inline constexpr int kMaxPassReads = 9;
inline constexpr int kMaxPassWrites = 2;

struct PassDeclaration {
  Pass pass;
  const char* name;
  PassGroup group;
  std::array<TextureUse, kMaxPassReads> reads;
  std::array<TextureUse, kMaxPassWrites> writes;
};

// The declarations, in Pass order.
extern const std::array<PassDeclaration, kPassCount> kPassDeclarations;
extern const std::array<TextureDeclaration, kTextureCount> kTextureDeclarations;

inline const PassDeclaration& Declaration(Pass pass) { return kPassDeclarations[static_cast<int>(pass)]; }
inline const TextureDeclaration& Declaration(Texture texture) {
  return kTextureDeclarations[static_cast<int>(texture)];
}

// Where the main pass draws: straight into the host's framebuffer, into the
// pooled scale target (then the blit pass), or into the pooled effect target
// (then the debris passes).
enum class MainPassCase : uint8_t { Direct, Scaled, Debris };

// What the plan decided for a frame: the list is made from these alone.
struct PassConditions {
  bool stabilisation = false;  // the "stab" group runs
  bool reveal = false;         // its reveal pass too
  bool motion = false;         // the framework's motion field
  bool inertiaLowPass = false;
  bool motionReveal = false;  // the effect has the reveal (the main pass may read its trail)
  bool echo = false;
  bool pre = false;
  bool state = false;
  MainPassCase main = MainPassCase::Direct;
};

// The passes that run in one frame, in their order, and the conditions their
// texture uses depend on. A value: planning one makes no allocation.
class PassList {
 public:
  static PassList Plan(const PassConditions& conditions);

  bool Runs(Pass pass) const { return (passes_ & Bit(pass)) != 0; }
  bool Holds(When when) const { return when == When::Always || (conditions_ & (1u << static_cast<int>(when))) != 0; }
  // FrameInput as this frame has it; any other texture unchanged.
  Texture Resolve(Texture texture) const;
  MainPassCase MainCase() const;

  // Calls f(pass) for each pass that runs, in order.
  template <class F>
  void ForEach(F f) const {
    for (int i = 0; i < kPassCount; ++i)
      if ((passes_ >> i) & 1u) f(static_cast<Pass>(i));
  }
  // The same list without `pass` (tests make faulty lists with it).
  PassList Without(Pass pass) const {
    PassList list = *this;
    list.passes_ &= ~Bit(pass);
    return list;
  }

 private:
  static uint32_t Bit(Pass pass) { return 1u << static_cast<int>(pass); }
  uint32_t passes_ = 0;
  uint32_t conditions_ = 0;
};
static_assert(kPassCount <= 32, "a pass list is one word");

// One fault of a list's data flow, in words.
struct DataFlowFault {
  Pass pass;
  Texture texture;
  std::string what;
};

// Checks `list` against `declarations` (the real ones, or a table a test
// makes): every read is written by an earlier pass of the list, comes from
// the host or is a history's last picture; no texture is written twice but
// by a history or a pass that draws over; a pass writes what it declares
// once. Empty when the flow is sound. Allocates: for tests and tools, not
// for frames.
std::vector<DataFlowFault> DataFlowFaults(const PassList& list,
                                          const std::array<PassDeclaration, kPassCount>& declarations);
inline std::vector<DataFlowFault> DataFlowFaults(const PassList& list) {
  return DataFlowFaults(list, kPassDeclarations);
}

// One line per pass that runs: "group: name (reads a, b) -> c".
std::string DescribePasses(const PassList& list);

}  // namespace kivfx
