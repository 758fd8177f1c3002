/*
 * Holds the texture and pass declaration tables, builds one frame's PassList from its conditions,
 * and checks or prints how textures flow through that list. Plan sets one bit per running pass and
 * one bit per When condition that holds. Runs, Holds and Resolve read those bits back.
 * DataFlowFaults walks the running passes in Pass order, recording which pass last wrote each
 * texture and which textures were read. DescribePasses walks the same list with the same filters
 * to print it. Both tables must stay in enum order, because Declaration indexes them by enum
 * value.
 */
#include "framework/core/PassList.h"

namespace kivfx {

namespace {

using T = Texture;
using S = SizeRule;
using L = Lifetime;
using G = PassGroup;

}  // namespace

// Indexed by SizeRule value. If a new rule gets no name here, its entry is left as a null pointer.
const std::array<const char*, kSizeRuleCount> kSizeRuleNames{
    "input", "stabilised input", "field",     "render",      "host viewport", "echo", "pre",
    "state", "96 x 1",           "384 x 256", "debris tiles"};

// In Texture order.
const std::array<TextureDeclaration, kTextureCount> kTextureDeclarations{{
    {T::HostInput, "host input", S::Input, L::FromHost},
    {T::FrameInput, "frame input", S::Input, L::Alias},
    {T::StabilisedInput, "stabilised input", S::StabilisedInput, L::History},
    {T::Reveal, "reveal field", S::StabilisedInput, L::History},
    {T::FieldMask, "field mask", S::Field, L::Frame},
    {T::MotionLuma, "motion luma", S::Field, L::Frame},
    {T::FieldBlurX, "field blur x", S::Field, L::Frame},
    {T::FieldBlur, "field blur", S::Field, L::Frame},
    {T::MaskField, "mask field", S::Field, L::History},
    {T::MotionField, "motion field", S::Field, L::History},
    {T::PhysicsDifferences, "physics differences", S::Field, L::Frame},
    {T::Spring, "spring field", S::Field, L::History},
    {T::Physics, "physics field", S::Field, L::History},
    {T::Inertia, "inertia field", S::Field, L::Frame},
    {T::EchoSlots, "echo slots", S::Echo, L::History},
    {T::Pre, "pre target", S::Pre, L::Frame},
    {T::State, "state pair", S::State, L::History},
    {T::ScaleTarget, "scale target", S::Render, L::Frame},
    {T::EffectTarget, "effect target", S::Render, L::Frame},
    {T::DebrisState, "debris state", S::DebrisPieces, L::History},
    {T::DebrisAtlas, "debris atlas", S::DebrisAtlas, L::History},
    {T::DebrisTiles, "debris tiles", S::DebrisTiles, L::Frame},
    {T::HostOutput, "host framebuffer", S::Host, L::FromHost},
}};

namespace {

// The three main passes share this one read list, so they can never disagree about what they read.
// It has exactly kMaxPassReads entries, so there is no None at the end, and adding another read
// means raising kMaxPassReads. Each conditional read counts only when the list holds its When.
constexpr std::array<TextureUse, kMaxPassReads> kMainReads{{{T::FrameInput},
                                                            {T::MaskField},
                                                            {T::MotionField, When::Motion},
                                                            {T::Physics},
                                                            {T::Inertia, When::InertiaLowPass},
                                                            {T::Reveal, When::MotionReveal},
                                                            {T::EchoSlots, When::Echo},
                                                            {T::State, When::StateStage},
                                                            {T::Pre, When::PreStage}}};

}  // namespace

// In Pass order, which is the frame's.
const std::array<PassDeclaration, kPassCount> kPassDeclarations{{
    {Pass::Stab, "stab", G::Stab, {{{T::HostInput}, {T::StabilisedInput}}}, {{{T::StabilisedInput}}}},
    {Pass::Reveal, "reveal", G::Stab, {{{T::StabilisedInput}, {T::Reveal}}}, {{{T::Reveal}}}},
    {Pass::Mask, "mask", G::Fields, {{{T::FrameInput}}}, {{{T::FieldMask}, {T::MotionLuma, When::Motion}}}},
    {Pass::BlurX, "blur x", G::Fields, {{{T::FieldMask}}}, {{{T::FieldBlurX}}}},
    {Pass::BlurY, "blur y", G::Fields, {{{T::FieldBlurX}}}, {{{T::FieldBlur}}}},
    {Pass::FieldSmoothing, "field smoothing", G::Fields, {{{T::FieldBlur}, {T::MaskField}}}, {{{T::MaskField}}}},
    {Pass::Motion, "motion", G::Fields, {{{T::MotionLuma}, {T::MotionField}}}, {{{T::MotionField}}}},
    {Pass::PhysicsDifferences,
     "physics differences",
     G::Fields,
     {{{T::MaskField}, {T::Spring}}},
     {{{T::PhysicsDifferences}}}},
    {Pass::Physics,
     "physics",
     G::Fields,
     {{{T::MaskField}, {T::Physics}, {T::Spring}, {T::PhysicsDifferences}}},
     {{{T::Spring}, {T::Physics}}}},
    {Pass::InertiaLowPass, "inertia low-pass", G::Fields, {{{T::Physics}}}, {{{T::Inertia}}}},
    {Pass::EchoCapture, "echo capture", G::Hist, {{{T::FrameInput}}}, {{{T::EchoSlots}}}},
    {Pass::Pre,
     "pre",
     G::Pre,
     {{{T::FrameInput}, {T::MaskField}, {T::MotionField, When::Motion}, {T::Physics}}},
     {{{T::Pre}}}},
    {Pass::State,
     "state",
     G::State,
     {{{T::FrameInput},
       {T::MaskField},
       {T::MotionField, When::Motion},
       {T::Physics},
       {T::State},
       {T::Pre, When::PreStage}}},
     {{{T::State}}}},
    {Pass::MainDirect, "main", G::Main, kMainReads, {{{T::HostOutput}}}},
    {Pass::MainScaled, "main (scaled)", G::Main, kMainReads, {{{T::ScaleTarget}}}},
    {Pass::MainDebris, "main (debris)", G::Main, kMainReads, {{{T::EffectTarget}}}},
    {Pass::Blit, "blit", G::Blit, {{{T::ScaleTarget}}}, {{{T::HostOutput}}}},
    {Pass::DebrisSimulation,
     "debris simulation",
     G::Debris,
     {{{T::EffectTarget}, {T::DebrisState}, {T::Physics}, {T::MaskField}, {T::MotionField, When::Motion}}},
     {{{T::DebrisState}}}},
    {Pass::DebrisAtlas,
     "debris atlas",
     G::Debris,
     {{{T::EffectTarget}, {T::DebrisAtlas}, {T::DebrisState}}},
     {{{T::DebrisAtlas}}}},
    {Pass::DebrisCulling, "debris culling", G::Debris, {{{T::DebrisState}}}, {{{T::DebrisTiles}}}},
    {Pass::DebrisPlain, "debris plain", G::Debris, {{{T::EffectTarget}}}, {{{T::HostOutput}}}},
    {Pass::DebrisDrawing,
     "debris drawing",
     G::Debris,
     {{{T::EffectTarget}, {T::DebrisAtlas}, {T::DebrisState}, {T::DebrisTiles}}},
     {{{T::HostOutput, When::Always, true}}}},
}};

// The mask, blur, smoothing and physics passes always run. Each main case adds its own followers:
// Scaled adds Blit, and Debris adds the five debris passes. For example, Scaled with every flag
// off gives Mask, BlurX, BlurY, FieldSmoothing, PhysicsDifferences, Physics, MainScaled and Blit.
PassList PassList::Plan(const PassConditions& c) {
  PassList list;
  // A pass's bit position is its Pass value, so ForEach runs passes in Pass order whatever order
  // add is called in.
  const auto add = [&list](Pass pass, bool runs) {
    if (runs) list.passes_ |= Bit(pass);
  };
  add(Pass::Stab, c.stabilisation);
  // Reveal is part of the stab group, so it needs stabilisation as well as its own flag.
  add(Pass::Reveal, c.stabilisation && c.reveal);
  for (Pass pass :
       {Pass::Mask, Pass::BlurX, Pass::BlurY, Pass::FieldSmoothing, Pass::PhysicsDifferences, Pass::Physics})
    add(pass, true);
  add(Pass::Motion, c.motion);
  add(Pass::InertiaLowPass, c.inertiaLowPass);
  add(Pass::EchoCapture, c.echo);
  add(Pass::Pre, c.pre);
  add(Pass::State, c.state);
  add(Pass::MainDirect, c.main == MainPassCase::Direct);
  add(Pass::MainScaled, c.main == MainPassCase::Scaled);
  add(Pass::Blit, c.main == MainPassCase::Scaled);
  add(Pass::MainDebris, c.main == MainPassCase::Debris);
  for (Pass pass :
       {Pass::DebrisSimulation, Pass::DebrisAtlas, Pass::DebrisCulling, Pass::DebrisPlain, Pass::DebrisDrawing})
    add(pass, c.main == MainPassCase::Debris);

  // When::Always has no bit because Holds treats it as always true. MotionReveal comes straight
  // from c.motionReveal, so the main passes' Reveal read is gated by that flag alone. Reveal is a
  // History texture, so that read needs no writer in the frame.
  const auto hold = [&list](When when, bool holds) {
    if (holds) list.conditions_ |= 1u << static_cast<int>(when);
  };
  hold(When::Motion, c.motion);
  hold(When::InertiaLowPass, c.inertiaLowPass);
  hold(When::MotionReveal, c.motionReveal);
  hold(When::Echo, c.echo);
  hold(When::PreStage, c.pre);
  hold(When::StateStage, c.state);
  return list;
}

// FrameInput only names another texture. It becomes StabilisedInput when Stab runs and HostInput
// otherwise; every other texture passes through unchanged.
Texture PassList::Resolve(Texture texture) const {
  if (texture != Texture::FrameInput) return texture;
  return Runs(Pass::Stab) ? Texture::StabilisedInput : Texture::HostInput;
}

// Debris is checked before Scaled. A list with neither bit set, such as one built with Without,
// reports Direct.
MainPassCase PassList::MainCase() const {
  if (Runs(Pass::MainDebris)) return MainPassCase::Debris;
  if (Runs(Pass::MainScaled)) return MainPassCase::Scaled;
  return MainPassCase::Direct;
}

namespace {

const char* NameOf(Texture texture) { return Declaration(texture).name; }

}  // namespace

// writer holds the name of the last pass that wrote each texture, or null while the texture is
// unwritten. read marks every texture any pass reads. A pass's reads are checked before its
// writes, so a Frame texture that a pass both reads and writes still faults as unwritten.
std::vector<DataFlowFault> DataFlowFaults(const PassList& list,
                                          const std::array<PassDeclaration, kPassCount>& declarations) {
  std::vector<DataFlowFault> faults;
  std::array<const char*, kTextureCount> writer{};  // the pass that wrote each texture in this frame
  std::array<bool, kTextureCount> read{};
  const auto fault = [&faults](Pass pass, Texture texture, std::string what) {
    faults.push_back({pass, texture, std::move(what)});
  };
  list.ForEach([&](Pass pass) {
    // Indexed by Pass value, so a test's table must also be in Pass order. Texture lifetimes and
    // sizes always come from kTextureDeclarations, not from this table.
    const PassDeclaration& d = declarations[static_cast<int>(pass)];
    const std::string name = d.name;
    for (const TextureUse& use : d.reads) {
      // Skips the None padding and any use whose condition does not hold this frame.
      if (use.texture == Texture::None || !list.Holds(use.when)) continue;
      // Reads are resolved, so a FrameInput read is checked as HostInput or StabilisedInput.
      // Writes are not resolved, so a FrameInput write reaches the Alias fault below.
      const Texture texture = list.Resolve(use.texture);
      const Lifetime lifetime = Declaration(texture).lifetime;
      read[static_cast<int>(texture)] = true;
      // Host and History textures may be read with no earlier writer. They are still marked read,
      // so a History texture never counts as unread.
      if (lifetime == Lifetime::FromHost || lifetime == Lifetime::History) continue;
      if (writer[static_cast<int>(texture)] == nullptr)
        fault(pass, texture, name + " reads " + NameOf(texture) + ", which no pass before it wrote");
    }
    // All writes of one pass come from one draw, so they must share a size rule. Physics, for
    // example, writes Spring and Physics, both at Field size.
    SizeRule firstSize{};
    bool sized = false;
    for (const TextureUse& use : d.writes) {
      if (use.texture == Texture::None || !list.Holds(use.when)) continue;
      const Texture texture = use.texture;
      const TextureDeclaration& t = Declaration(texture);
      if (t.lifetime == Lifetime::Alias) {
        fault(pass, texture, name + " writes " + t.name + ", which only names another texture");
        continue;
      }
      if (sized && t.size != firstSize)
        fault(pass, texture, name + " writes " + t.name + " in the same draw at another size");
      firstSize = t.size;
      sized = true;
      const char*& earlier = writer[static_cast<int>(texture)];
      // A second write of a texture in the same frame faults unless it is marked over, like debris
      // drawing over the host framebuffer after debris plain.
      if (earlier != nullptr && !use.over)
        fault(pass, texture, name + " writes " + t.name + ", which " + earlier + " wrote before it");
      // Drawing over needs an earlier picture underneath, except on a FromHost target, which
      // already holds one.
      if (earlier == nullptr && use.over && t.lifetime != Lifetime::FromHost)
        fault(pass, texture, name + " draws over " + t.name + ", which nothing before it wrote");
      // Stores d.name, which points into the table, rather than the local string, so the pointer
      // stays valid after this pass's lambda returns.
      earlier = d.name;
    }
  });
  // This fault belongs to no pass, so it is reported against MainDirect.
  if (writer[static_cast<int>(Texture::HostOutput)] == nullptr)
    faults.push_back({Pass::MainDirect, Texture::HostOutput, "no pass draws into the host framebuffer"});
  // Only Frame textures are flagged as written but never read: History textures are read by the
  // next frame, and FromHost ones come from outside.
  for (int i = 0; i < kTextureCount; ++i) {
    const TextureDeclaration& t = kTextureDeclarations[i];
    if (t.lifetime == Lifetime::Frame && writer[i] != nullptr && !read[i])
      faults.push_back(
          {Pass::MainDirect, t.texture, std::string(writer[i]) + " writes " + t.name + ", which no pass reads"});
  }
  return faults;
}

// Applies the same skips as the checker, prints reads resolved and writes as declared. For
// example, with motion off it prints the group label followed by ": mask (host input) -> field
// mask" when Stab does not run.
std::string DescribePasses(const PassList& list) {
  std::string text;
  list.ForEach([&](Pass pass) {
    const PassDeclaration& d = Declaration(pass);
    text += std::string(kPassGroupLabels[static_cast<int>(d.group)]) + ": " + d.name + " (";
    const char* separator = "";
    for (const TextureUse& use : d.reads) {
      if (use.texture == Texture::None || !list.Holds(use.when)) continue;
      text += separator;
      text += NameOf(list.Resolve(use.texture));
      separator = ", ";
    }
    text += ") -> ";
    separator = "";
    for (const TextureUse& use : d.writes) {
      if (use.texture == Texture::None || !list.Holds(use.when)) continue;
      text += separator;
      text += NameOf(use.texture);
      separator = ", ";
    }
    text += "\n";
  });
  return text;
}

}  // namespace kivfx
