// The main pass and the blit: where the effect draws in each case, what its
// program is given, the hooks around the draw, and what reaches the host's
// framebuffer (only the host viewport, never the rest).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EffectHost.h"
#include "framework/core/TextureUnits.h"

namespace {

using pipelinetest::EffectHost;
using pipelinetest::RGBA;
using pipelinetest::kOneStep8Bit;
using pipelinetest::TestEffect;

class MainPassGLTest : public kivtest::GLTest {};

std::unique_ptr<FXBase> WithBody(const char* body) {
  TestEffect::Options options;
  options.body = body;
  return std::make_unique<TestEffect>(options);
}

// A picture that depends on where the effect draws and at what resolution.
const char* const kGradientBody =
    "void main() { vec2 p = gl_FragCoord.xy / resolution; fragColor = vec4( p.x, p.y, 0.5, 1.0 ); }\n";
const char* const kGreenBody = "void main() { fragColor = vec4( 0.0, 1.0, 0.0, 1.0 ); }\n";

// Bilinear sample of a w x h picture at uv, clamped to the edge texels, as the
// blit's linear filter reads it.
RGBA Bilinear(const std::vector<float>& picture, int w, int h, float u, float v) {
  const float x = std::clamp(u * w - 0.5f, 0.0f, w - 1.0f), y = std::clamp(v * h - 0.5f, 0.0f, h - 1.0f);
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
  const float fx = x - x0, fy = y - y0;
  RGBA out{};
  for (int c = 0; c < 4; ++c) {
    auto at = [&](int px, int py) { return picture[(static_cast<size_t>(py) * w + px) * 4 + c]; };
    out[c] = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
  }
  return out;
}

// "50%" draws the effect at half size into the scale target and the blit draws
// it up: the same as the effect drawn directly at half size, scaled up.
TEST_F(MainPassGLTest, ScaledPictureIsTheHalfSizePictureScaledUp) {
  auto input = pipelinetest::UniformInput(16, 16, {0.2f, 0.2f, 0.2f, 1.0f});
  EffectHost scaled(WithBody(kGradientBody), 64, 36);
  scaled.Set("Render_Scale", pipelinetest::kRenderScaleHalf);
  ASSERT_TRUE(scaled.Frame(*input));
  ASSERT_EQ(scaled.pipeline().lastFrame.MainCase(), kivfx::MainPassCase::Scaled);
  ASSERT_EQ(scaled.pipeline().scaled.Size(), (kivfx::PixelSize{32, 18}));

  EffectHost half(WithBody(kGradientBody), 32, 18);
  half.Set("Render_Scale", pipelinetest::kRenderScaleFull);
  ASSERT_TRUE(half.Frame(*input));
  ASSERT_EQ(half.pipeline().lastFrame.MainCase(), kivfx::MainPassCase::Direct);
  const std::vector<float> reference = half.host().read();

  const ffglex::FFGLFBO* scaleTarget = scaled.pipeline().scaled.Slot().Target();
  ASSERT_NE(scaleTarget, nullptr);
  const std::vector<float> offscreen = pipelinetest::ReadTarget(*scaleTarget);
  ASSERT_EQ(offscreen.size(), reference.size());
  for (size_t i = 0; i < reference.size(); ++i) ASSERT_NEAR(offscreen[i], reference[i], kOneStep8Bit) << i;

  const std::vector<float> output = scaled.host().read();
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 64; ++x) {
      const RGBA expected = Bilinear(reference, 32, 18, (x + 0.5f) / 64.0f, (y + 0.5f) / 36.0f);
      const RGBA actual = pipelinetest::TexelAt(output, 64, x, y);
      for (int c = 0; c < 4; ++c)
        ASSERT_NEAR(actual[c], expected[c], 1.5f * kOneStep8Bit) << "pixel " << x << ", " << y << " channel " << c;
    }
}

// Every off-screen pass draws from (0, 0) of its own target; only the direct
// main pass and the blit use the host viewport, with its origin.
TEST_F(MainPassGLTest, HostViewportWithAnOriginLeavesTheRestUntouched) {
  const RGBA kHostColour{0.25f, 0.25f, 0.25f, 0.25f};
  auto input = pipelinetest::UniformInput(16, 8, {0.2f, 0.2f, 0.2f, 1.0f});
  for (float renderScale : {1.0f, 3.0f}) {
    SCOPED_TRACE(renderScale == 1.0f ? "direct" : "scaled");
    EffectHost host(WithBody(kGreenBody), 32, 16);
    host.Set("Render_Scale", renderScale);
    host.SetHostViewport(8, 4, 16, 8);
    host.ClearHost(kHostColour);
    ASSERT_TRUE(host.Frame(*input));
    const std::vector<float> picture = host.host().read();
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) {
        const bool inside = x >= 8 && x < 24 && y >= 4 && y < 12;
        const RGBA expected = inside ? RGBA{0, 1, 0, 1} : kHostColour;
        const RGBA actual = pipelinetest::TexelAt(picture, 32, x, y);
        for (int c = 0; c < 4; ++c)
          ASSERT_NEAR(actual[c], expected[c], kOneStep8Bit) << "pixel " << x << ", " << y << " channel " << c;
      }
  }
}

// The host's picture fills the bottom-left 16 x 8 of a 32 x 16 texture; the
// rest is garbage (red of alpha 0). Nothing of it may show.
TEST_F(MainPassGLTest, InputSmallerThanItsTexture) {
  auto input = pipelinetest::MakeInput(32, 16, [](int x, int y) {
    return x < 16 && y < 8 ? RGBA{0, 0.6f, 0, 1} : RGBA{1, 0, 0, 0};
  });
  EffectHost host(WithBody(pipelinetest::kPassThroughBody), 16, 8);
  ASSERT_TRUE(host.Frame(*input, 16, 8));
  ASSERT_TRUE(host.Frame(*input, 16, 8));
  const std::vector<float> picture = host.host().read();
  for (int i = 0; i < 16 * 8; ++i) {
    ASSERT_NEAR(picture[i * 4 + 0], 0.0f, kOneStep8Bit) << "padding shows at pixel " << i;
    ASSERT_NEAR(picture[i * 4 + 1], 0.6f, kOneStep8Bit) << i;
  }
  // The mask field covers the visible picture only (the last half input texel
  // at each far edge is shared with the padding by the linear filter).
  const std::vector<float> field = pipelinetest::ReadTarget(host.pipeline().fields.Targets().maskField.Newest());
  for (int y = 0; y < 225; y += 7)
    for (int x = 0; x < 450; x += 7)
      ASSERT_NEAR(pipelinetest::TexelAt(field, 480, x, y)[0], 1.0f, 1e-3f) << x << ", " << y;
}

TEST_F(MainPassGLTest, NoUsableInputFailsAndDrawsNothing) {
  auto texture = pipelinetest::UniformInput(16, 8, {0.5f, 0.5f, 0.5f, 1.0f});
  const FFGLTextureStruct good{16, 8, 16, 8, texture->id()};
  FFGLTextureStruct noHandle = good, noWidth = good, noHeight = good, noHardwareWidth = good;
  noHandle.Handle = 0;
  noWidth.Width = 0;
  noHeight.Height = 0;
  noHardwareWidth.HardwareWidth = 0;
  FFGLTextureStruct* missing[] = {nullptr};
  FFGLTextureStruct* handle[] = {&noHandle};
  FFGLTextureStruct* width[] = {&noWidth};
  FFGLTextureStruct* height[] = {&noHeight};
  FFGLTextureStruct* hardware[] = {&noHardwareWidth};
  ProcessOpenGLStruct cases[] = {{0, nullptr, 0}, {1, nullptr, 0}, {1, missing, 0}, {1, handle, 0},
                                 {1, width, 0},   {1, height, 0},  {1, hardware, 0}};
  const RGBA kHostColour{0.25f, 0.5f, 0.75f, 1.0f};
  EffectHost host(16, 8);
  for (size_t i = 0; i <= std::size(cases); ++i) {
    SCOPED_TRACE(i);
    host.ClearHost(kHostColour);
    EXPECT_FALSE(host.Frame(i < std::size(cases) ? &cases[i] : nullptr));
    EXPECT_FALSE(host.pipeline().fields.Targets().first.Exists()) << "a rejected frame made targets";
    const kivtest::RGBA pixel = host.host().at(5, 3);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(pixel[c], kHostColour[c], kOneStep8Bit);
  }
  EXPECT_TRUE(host.Frame(*texture));
  EXPECT_TRUE(host.pipeline().fields.Targets().first.Exists());
}

// What the main program is given: beatClock counts bars, fieldTexel is the
// field's, resolution is the stored viewport directly and the render size
// off-screen.
TEST_F(MainPassGLTest, FrameworkUniformsOfTheMainProgram) {
  const char* body =
      "void main() { fragColor = vec4( beatClock * 0.25, fieldTexel.x * 240.0, resolution.x / 128.0,"
      " fieldTexel.y * 135.0 ); }\n";
  auto input = pipelinetest::UniformInput(16, 16, {0.5f, 0.5f, 0.5f, 1.0f});
  EffectHost host(WithBody(body), 64, 36);  // field 480 x 270
  const struct {
    float phase;
    float renderScale;
    float beatClock, resolutionX;
  } frames[] = {{0.9f, 1, 0.9f, 64}, {0.95f, 1, 0.95f, 64}, {0.02f, 3, 1.02f, 32}, {0.5f, 3, 1.5f, 32}};
  for (const auto& f : frames) {
    SCOPED_TRACE(f.phase);
    host.SetBarPhase(f.phase);
    host.Set("Render_Scale", f.renderScale);
    ASSERT_TRUE(host.Frame(*input));
    const RGBA pixel = host.host().at(10, 10);
    EXPECT_NEAR(pixel[0], f.beatClock * 0.25f, kOneStep8Bit);
    EXPECT_NEAR(pixel[1], 0.5f, kOneStep8Bit);
    EXPECT_NEAR(pixel[2], f.resolutionX / 128.0f, kOneStep8Bit);
    EXPECT_NEAR(pixel[3], 0.5f, kOneStep8Bit);
  }
}

// An effect that overrides every hook, recording the calls and what is bound.
class HookEffect : public TestEffect {
 public:
  HookEffect() : TestEffect(Brand()) {}
  static Options Brand() {
    Options options;
    options.brand = true;
    return options;
  }
  void BeforeEffectPasses() override {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    calls.push_back("BeforeEffectPasses " + std::to_string(viewport[2]) + "x" + std::to_string(viewport[3]));
  }
  void BrandBeforeDraw(GLuint program) override {
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    calls.push_back(std::string("BrandBeforeDraw") + (static_cast<GLuint>(current) == program && program != 0
                                                          ? " with the main program"
                                                          : " with another program"));
  }
  void BeforeMainDraw() override {
    calls.push_back(std::string("BeforeMainDraw") +
                    (Bound(1) && Bound(5) && Bound(0) ? " with the fields bound" : " without the fields"));
  }
  void AfterMainDraw() override { calls.push_back("AfterMainDraw"); }
  void BrandAfterDraw() override { calls.push_back("BrandAfterDraw"); }

  static bool Bound(GLuint unit) {
    GLint texture = 0;
    glActiveTexture(GL_TEXTURE0 + unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glActiveTexture(GL_TEXTURE0);
    return texture != 0;
  }
  std::vector<std::string> calls;
};

TEST_F(MainPassGLTest, HooksAroundTheDraw) {
  std::unique_ptr<FXBase> effect(static_cast<FXBase*>(FXBase::Create<HookEffect>()));
  EffectHost host(std::move(effect), 32, 16);
  HookEffect& hooks = host.as<HookEffect>();
  auto input = pipelinetest::UniformInput(16, 8, {0.5f, 0.5f, 0.5f, 1.0f});
  EXPECT_FALSE(host.Frame(nullptr));
  EXPECT_TRUE(hooks.calls.empty()) << "hooks ran in a rejected frame";
  ASSERT_TRUE(host.Frame(*input));
  EXPECT_EQ(hooks.calls,
            (std::vector<std::string>{"BeforeEffectPasses 32x16", "BrandBeforeDraw with the main program",
                                      "BeforeMainDraw with the fields bound", "AfterMainDraw", "BrandAfterDraw"}));
}

// Every sampler the main program declares is a row of the unit table; each
// one the frame binds holds its row's unit with a texture bound there, and
// each whose feature is off reads the input's unit (no binding for it).
class SamplerUnitEffect : public TestEffect {
 public:
  SamplerUnitEffect() : TestEffect(Body()) {}
  static Options Body() {
    Options options;
    options.body =
        "void main() { fragColor = texture( inputTexture, i_uv ) + texture( maskField, i_uv ) +"
        " texture( motionField, i_uv ) + texture( physField, i_uv ) + texture( preTex, i_uv ) +"
        " texture( stateTex, i_uv ) + texture( echoTex0, i_uv ) + texture( echoTex3, i_uv ) +"
        " texture( revealField, i_uv ); }\n";
    return options;
  }
  void BeforeMainDraw() override {
    samplers.clear();
    GLint program = 0, count = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetProgramiv(static_cast<GLuint>(program), GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
      char name[64] = {};
      GLint size = 0;
      GLenum type = 0;
      glGetActiveUniform(static_cast<GLuint>(program), static_cast<GLuint>(i), sizeof name, nullptr, &size, &type,
                         name);
      if (type != GL_SAMPLER_2D) continue;
      const auto row = std::find_if(kivfx::kEffectSamplerUnits.begin(), kivfx::kEffectSamplerUnits.end(),
                                    [&](const kivfx::SamplerUnit& r) { return std::string(r.sampler) == name; });
      if (row == kivfx::kEffectSamplerUnits.end()) {
        samplers.push_back(std::string(name) + " is not in the table");
        continue;
      }
      GLint unit = -1;
      glGetUniformiv(static_cast<GLuint>(program), glGetUniformLocation(static_cast<GLuint>(program), name), &unit);
      const bool own = unit == static_cast<GLint>(row->unit) && Bound(row->unit);
      const bool input = unit == static_cast<GLint>(kivfx::kInputTextureUnit.unit) && row->unit != 0;
      samplers.push_back(std::string(name) + (own     ? " on its unit"
                                              : input ? " reads the input"
                                                      : " on unit " + std::to_string(unit)));
    }
    std::sort(samplers.begin(), samplers.end());
  }
  static bool Bound(GLuint unit) {
    GLint texture = 0;
    glActiveTexture(GL_TEXTURE0 + unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glActiveTexture(GL_TEXTURE0);
    return texture != 0;
  }
  std::vector<std::string> samplers;
};

TEST_F(MainPassGLTest, SamplersSitOnTheUnitsOfTheTable) {
  std::unique_ptr<FXBase> effect(static_cast<FXBase*>(FXBase::Create<SamplerUnitEffect>()));
  EffectHost host(std::move(effect), 32, 16);
  auto input = pipelinetest::UniformInput(16, 8, {0.5f, 0.5f, 0.5f, 1.0f});
  // preTex, stateTex and the echoes are off throughout. The samplers start
  // on their own units, the first frame points the motion reveal's at the
  // input, and the second, with the reveal on, points it back.
  const std::vector<std::string> always{"echoTex0 reads the input", "echoTex3 reads the input",
                                        "inputTexture on its unit", "maskField on its unit",
                                        "motionField on its unit", "physField on its unit",
                                        "preTex reads the input",   "stateTex reads the input"};
  const struct {
    float motionMode;
    const char* reveal;
  } frames[] = {{0.0f, "revealField reads the input"}, {1.0f, "revealField on its unit"}};
  for (const auto& frame : frames) {
    host.Set("Motion_Mode", frame.motionMode);
    ASSERT_TRUE(host.Frame(*input));
    const std::vector<std::string>& samplers = host.as<SamplerUnitEffect>().samplers;
    std::vector<std::string> expected = always;
    expected.push_back(frame.reveal);
    for (const std::string& line : expected)
      EXPECT_NE(std::find(samplers.begin(), samplers.end(), line), samplers.end())
          << line << " with Motion_Mode " << frame.motionMode;
    for (const std::string& line : samplers)
      EXPECT_TRUE(line.find(" on its unit") != std::string::npos || line.find(" reads the input") != std::string::npos)
          << line;
  }
}

}  // namespace
