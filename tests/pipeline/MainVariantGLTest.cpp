// The lean variants of the main program draw exactly what the full program
// draws for the same parameters: the same effect once with its variants and
// once with the full program only, on the same moving input, compared
// texel for texel.
#include <cmath>
#include <utility>
#include <vector>

#include "EffectHost.h"
#include "effects/IMAG_Lumivane.h"
#include "ffgl/QuickStartEffect.h"

namespace {

using pipelinetest::EffectHost;

// The same effect without its lean variants: the full program draws every frame.
template <class Effect>
class FullProgramOnly : public Effect {
 public:
  FullProgramOnly() {
    this->leanTapsSource_.clear();
    this->leanFieldSource_.clear();
  }
};

// Reads Volume_3D beyond the amount of vol3D, where a wrong value would show
// at once, and shades with a volume amount of its own, which the lean
// variants must keep.
const char kOwnVolumeBody[] = R"(
void main()
{
    vec2 uv = i_uv / maxUV;
    vec3 c = vol3D( vec3( 0.3 ) + 0.6 * srcPM( uv ).rgb, uv, 0.8 ) * ( 1.0 - Volume_3D ) + vec3( 0.5 * Volume_3D );
    fragColor = safePM( vec4( c * 0.9, 0.9 ) );
}
)";

class OwnVolume : public FXBase {
 public:
  OwnVolume() {
    AddParam(ffglqs::ParamRange::Create("Rate", 0.0f, {0.0f, 1.0f}));
    AddParam(ffglqs::ParamRange::Create("Volume_3D", 0.0f, {0.0f, 1.0f}));
    SetupEffect(kOwnVolumeBody, /*offer3D=*/1, /*autoMaterial=*/0, /*maskPreset=*/0);
  }
};

// A square that walks to the right, so the physics has a velocity to follow.
std::unique_ptr<kivtest::ProbeTexture> Walker(int width, int height, int step) {
  return pipelinetest::MakeInput(width, height, [=](int x, int y) -> kivtest::RGBA {
    const int x0 = width / 3 + step * width / 40, y0 = height / 4;
    const bool inside = x >= x0 && x < x0 + width / 4 && y >= y0 && y < y0 + height / 2;
    return inside ? kivtest::RGBA{0.6f, 0.5f, 0.3f, 1.0f} : kivtest::RGBA{0.0f, 0.0f, 0.0f, 0.0f};
  });
}

std::vector<float> Render(std::unique_ptr<FXBase> effect, int width, int height,
                          const std::vector<std::pair<const char*, float>>& settings, kivfx::MainVariant drawing) {
  EffectHost host(std::move(effect), width, height);
  host.Set("Rate", 0.0f);  // bars frozen: the plug-in clock runs on the wall clock here
  for (const auto& [name, value] : settings) host.Set(name, value);
  for (int i = 0; i < 5; ++i) {
    host.SetTime(1.0 + i / 30.0);
    EXPECT_TRUE(host.Frame(*Walker(width, height, i)));
  }
  EXPECT_EQ(host.pipeline().lastFrame.mainProgram, drawing);
  return host.host().read();
}

// The largest difference of one channel, in 1/255.
float LargestDifference(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return 1e9f;
  float largest = 0.0f;
  for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::fabs(a[i] - b[i]) * 255.0f);
  return largest;
}

class MainVariantGLTest : public kivtest::GLTest {};

TEST_F(MainVariantGLTest, LeanVariantsDrawWhatTheFullProgramDraws) {
  const struct {
    const char* name;
    int width, height;
    std::vector<std::pair<const char*, float>> settings;
    kivfx::MainVariant lean;
  } cases[] = {
      {"defaults: the 9-tap inertia", 64, 48, {{"Inertia", 2.0f}}, kivfx::MainVariant::LeanTaps},
      {"inertia off", 64, 48, {{"Inertia", 0.0f}, {"Amount", 1.0f}}, kivfx::MainVariant::LeanTaps},
      // The volume shading is compiled out of the lean variants; any amount
      // but 0 is drawn by the full program.
      {"volume 0, bars everywhere", 64, 48, {{"Scope", 0.0f}, {"Amount", 1.0f}, {"Volume_3D", 0.0f}},
       kivfx::MainVariant::LeanTaps},
      {"volume on", 64, 48, {{"Volume_3D", 0.7f}}, kivfx::MainVariant::Full},
      {"half scale", 64, 48, {{"Render_Scale", 3.0f}, {"Inertia", 2.0f}}, kivfx::MainVariant::LeanTaps},
      // Above four million pixels the inertia comes low-passed from the field.
      {"big output", 2048, 2000, {{"Inertia", 2.0f}}, kivfx::MainVariant::LeanField},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> lean = Render(std::make_unique<IMAG_Lumivane>(), c.width, c.height, c.settings, c.lean);
    const std::vector<float> full =
        Render(std::make_unique<FullProgramOnly<IMAG_Lumivane>>(), c.width, c.height, c.settings, kivfx::MainVariant::Full);
    EXPECT_EQ(LargestDifference(lean, full), 0.0f);
  }
}

TEST_F(MainVariantGLTest, LeanVariantsKeepAnEffectsOwnVolumeShading) {
  const std::vector<float> lean = Render(std::make_unique<OwnVolume>(), 64, 48, {}, kivfx::MainVariant::LeanTaps);
  const std::vector<float> full =
      Render(std::make_unique<FullProgramOnly<OwnVolume>>(), 64, 48, {}, kivfx::MainVariant::Full);
  EXPECT_EQ(LargestDifference(lean, full), 0.0f);
}

}  // namespace
