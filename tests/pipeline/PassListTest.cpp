// The frame's pass list, planned for a table of configurations without GL:
// the passes that run, in order; every read written earlier in the frame,
// given by the host or a history's last picture; no texture written twice
// but by a pass that draws over; the sizes the plan gives the textures. And
// the check itself: it fails lists and declarations that are wrong.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "EffectHost.h"
#include "GLTest.h"
#include "framework/core/DataFlowPicture.h"
#include "framework/core/PassList.h"

namespace {

using kivfx::Pass;
using kivfx::PassList;
using kivfx::PixelSize;
using kivfx::SizeRule;
using kivfx::Texture;
using kivfx::Viewport;
using pipelinetest::TestEffect;

// An effect with every part of the effect memory: echo history, pre and state.
class MemoryEffect : public FXBase {
 public:
  MemoryEffect() {
    EnableHistory(4);
    EnablePre();
    EnableState();
    SetupEffect(pipelinetest::kPassThroughBody, /*offer3D=*/0, /*autoMaterial=*/0, /*maskPreset=*/0);
  }
};

template <class Effect>
void Set(Effect& effect, const std::string& name, float value) {
  for (uint32_t i = 0; i < effect.GetNumParams(); ++i)
    if (effect.GetParamInfo(i)->name == name) {
      ASSERT_EQ(effect.SetFloatParameter(i, value), ffgl::kSuccess);
      return;
    }
  FAIL() << "no parameter " << name;
}

std::string Names(const PassList& list) {
  std::string names;
  list.ForEach([&names](Pass pass) {
    if (!names.empty()) names += ", ";
    names += kivfx::Declaration(pass).name;
  });
  return names;
}

std::string Faults(const PassList& list, const std::array<kivfx::PassDeclaration, kivfx::kPassCount>& declarations =
                                             kivfx::kPassDeclarations) {
  std::string text;
  for (const kivfx::DataFlowFault& fault : kivfx::DataFlowFaults(list, declarations)) text += fault.what + "\n";
  return text;
}

const char* const kFields = "mask, blur x, blur y, field smoothing, motion, physics differences, physics";
const char* const kDebris = "debris simulation, debris atlas, debris culling, debris plain, debris drawing";

struct Configuration {
  const char* name;
  bool memory;  // MemoryEffect rather than TestEffect
  std::vector<std::pair<const char*, float>> parameters;
  int width, height;  // the host viewport; the input has its size
  std::string passes;
  PixelSize render;
};

const Configuration kConfigurations[] = {
    {"defaults", false, {}, 64, 36, std::string("stab, ") + kFields + ", main", {64, 36}},
    {"scope full frame, no smoothing",
     false,
     {{"Scope", 0.0f}, {"Edge_Smooth", 0.0f}},
     64,
     36,
     std::string(kFields) + ", main",
     {64, 36}},
    {"motion reveal",
     false,
     {{"Motion_Mode", 1.0f}},
     64,
     36,
     std::string("stab, reveal, ") + kFields + ", main",
     {64, 36}},
    {"debris",
     false,
     {{"Material", 1.0f}, {"Debris", 1.0f}},
     64,
     36,
     std::string("stab, ") + kFields + ", main (debris), " + kDebris,
     {64, 36}},
    {"debris at half scale",
     false,
     {{"Material", 1.0f}, {"Debris", 1.0f}, {"Render_Scale", pipelinetest::kRenderScaleHalf}},
     64,
     36,
     std::string("stab, ") + kFields + ", main (debris), " + kDebris,
     {32, 18}},
    {"memory on", true, {}, 64, 36, std::string("stab, ") + kFields + ", echo capture, pre, state, main", {64, 36}},
    {"scale full",
     false,
     {{"Render_Scale", pipelinetest::kRenderScaleFull}},
     1920,
     1080,
     std::string("stab, ") + kFields + ", main",
     {1920, 1080}},
    {"scale 75%",
     false,
     {{"Render_Scale", pipelinetest::kRenderScaleThreeQuarters}},
     1920,
     1080,
     std::string("stab, ") + kFields + ", main (scaled), blit",
     {1440, 810}},
    {"scale 50%",
     false,
     {{"Render_Scale", pipelinetest::kRenderScaleHalf}},
     1920,
     1080,
     std::string("stab, ") + kFields + ", main (scaled), blit",
     {960, 540}},
    {"scale auto, 4K",
     false,
     {{"Render_Scale", pipelinetest::kRenderScaleAuto}},
     3840,
     2160,
     std::string("stab, ") + kFields + ", inertia low-pass, main",
     {3840, 2160}},
    {"scale auto, 5K",
     false,
     {{"Render_Scale", pipelinetest::kRenderScaleAuto}},
     5120,
     2880,
     std::string("stab, ") + kFields + ", inertia low-pass, main (scaled), blit",
     {3840, 2160}},
};

template <class Effect>
kivfx::FrameValues PlanFor(Effect& effect, const Configuration& c) {
  for (const auto& [name, value] : c.parameters) Set(effect, name, value);
  effect.Resize({0, 0, static_cast<uint32_t>(c.width), static_cast<uint32_t>(c.height)});  // as the host tells it
  const uint32_t w = static_cast<uint32_t>(c.width), h = static_cast<uint32_t>(c.height);
  return effect.PlanFrame(FFGLTextureStruct{w, h, w, h, 7}, Viewport{0, 0, c.width, c.height});
}

kivfx::FrameValues PlanFor(const Configuration& c) {
  if (c.memory) {
    MemoryEffect effect;
    return PlanFor(effect, c);
  }
  TestEffect effect;
  return PlanFor(effect, c);
}

TEST(PassListTest, EachConfigurationRunsItsPassesInASoundOrder) {
  for (const Configuration& c : kConfigurations) {
    SCOPED_TRACE(c.name);
    const kivfx::FrameValues frame = PlanFor(c);
    EXPECT_EQ(Names(frame.passes), c.passes);
    EXPECT_EQ(Faults(frame.passes), "") << kivfx::DescribePasses(frame.passes);
  }
}

// The sizes the plan gives the textures: the field 480 wide whatever the
// output, the render size from the scale, the stabilised input within it
// below full scale, what one draw writes at one size.
TEST(PassListTest, EachConfigurationSizesItsTextures) {
  for (const Configuration& c : kConfigurations) {
    SCOPED_TRACE(c.name);
    const kivfx::FrameValues frame = PlanFor(c);
    EXPECT_EQ(frame.Size(SizeRule::Render), c.render);
    EXPECT_EQ(frame.Size(SizeRule::Host), (PixelSize{c.width, c.height}));
    EXPECT_EQ(frame.Size(SizeRule::Field).width, 480);
    EXPECT_EQ(frame.Size(SizeRule::Field), kivfx::FieldSize(c.width, c.height))
        << "the field follows the stored viewport";
    const PixelSize stabilised = frame.Size(SizeRule::StabilisedInput);
    EXPECT_LE(stabilised.width, c.render.width);
    EXPECT_LE(stabilised.height, c.render.height);
    if (c.memory) {
      const PixelSize pre = frame.Size(SizeRule::Pre), echo = frame.Size(SizeRule::Echo);
      EXPECT_LE(pre.width, c.render.width);
      EXPECT_LE(echo.width * echo.height, c.width * c.height);
    }
  }
  // A big output keeps the effect memory within its budget.
  const Configuration big{"memory at 8K", true, {}, 7680, 4320, "", {}};
  const kivfx::FrameValues frame = PlanFor(big);
  for (SizeRule rule : {SizeRule::Echo, SizeRule::State}) {
    const PixelSize size = frame.Size(rule);
    EXPECT_LE(static_cast<double>(size.width) * size.height, kivfx::kMemoryPixelBudget) << static_cast<int>(rule);
  }
}

// The check catches what it is there for: a pass that reads what nothing
// wrote, a texture written twice, a picture nobody reads, a frame that
// never reaches the host.
TEST(PassListTest, TheCheckFailsAFaultyFlow) {
  kivfx::PassConditions conditions;
  conditions.motion = true;
  const PassList plain = PassList::Plan(conditions);
  conditions.main = kivfx::MainPassCase::Scaled;
  const PassList scaled = PassList::Plan(conditions);
  ASSERT_EQ(Faults(plain), "");
  ASSERT_EQ(Faults(scaled), "");

  auto readsLater = kivfx::kPassDeclarations;  // the mask pass reads the blur it comes before
  readsLater[static_cast<int>(Pass::Mask)].reads[0] = {Texture::FieldBlur};
  auto writesTwice = kivfx::kPassDeclarations;  // the vertical blur writes the horizontal one's output
  writesTwice[static_cast<int>(Pass::BlurY)].writes[0] = {Texture::FieldBlurX};

  const struct {
    const char* name;
    PassList list;
    std::array<kivfx::PassDeclaration, kivfx::kPassCount> declarations;
    const char* fault;
  } cases[] = {
      {"no mask pass", plain.Without(Pass::Mask), kivfx::kPassDeclarations,
       "blur x reads field mask, which no pass before it wrote"},
      {"a read before its write", plain, readsLater, "mask reads field blur, which no pass before it wrote"},
      {"written twice", plain, writesTwice, "blur y writes field blur x, which blur x wrote before it"},
      {"no blit", scaled.Without(Pass::Blit), kivfx::kPassDeclarations, "no pass draws into the host framebuffer"},
      {"scale target unread", scaled.Without(Pass::Blit), kivfx::kPassDeclarations,
       "main (scaled) writes scale target, which no pass reads"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(Faults(c.list, c.declarations).find(c.fault), std::string::npos) << Faults(c.list, c.declarations);
  }
}

// The tables are indexed by their enums: each row stands at its own.
TEST(PassListTest, DeclarationsStandAtTheirEnums) {
  for (int i = 0; i < kivfx::kPassCount; ++i)
    EXPECT_EQ(static_cast<int>(kivfx::kPassDeclarations[i].pass), i) << kivfx::kPassDeclarations[i].name;
  for (int i = 0; i < kivfx::kTextureCount; ++i)
    EXPECT_EQ(static_cast<int>(kivfx::kTextureDeclarations[i].texture), i) << kivfx::kTextureDeclarations[i].name;
}

// docs/frame-dataflow.md is what tools/frame_dataflow prints now; renew it
// with the line in its header.
TEST(PassListTest, TheDataFlowPictureIsTheListsOwn) {
  const std::string path = kivtest::BuildPath("KIV_SOURCE_DIR") + "/docs/frame-dataflow.md";
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << "no " << path;
  std::stringstream committed;
  committed << file.rdbuf();
  EXPECT_TRUE(committed.str() == kivfx::DataFlowMarkdown())
      << path << " is not what the pass list draws now: build/frame_dataflow > docs/frame-dataflow.md";
}

}  // namespace
