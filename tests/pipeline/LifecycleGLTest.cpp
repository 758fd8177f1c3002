// The pipeline over an instance's life: many frames with changing viewports,
// parameters and inputs keep the host's default state and raise no GL error;
// the GL release frees every GL object; a new initialisation rebuilds on
// demand; a resize re-creates the field; failures leave nothing half-made.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EffectHost.h"
#include "GLObjectCensus.h"
#include "system/HostError.h"
#include "host/HostTarget.h"
#include "host/InputTexture.h"
#include "host/ParameterAssignment.h"
#include "host/PluginDescription.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "host/StateGuard.h"

namespace {

using pipelinetest::EffectHost;
using pipelinetest::RGBA;
using pipelinetest::TestEffect;

class LifecycleGLTest : public kivtest::OwnContextGLTest {};

ffglhost::Image Picture(int width, int height) {
  ffglhost::Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.pixel(x, y);
      // Alpha is set first because the colour channels are scaled by it, so the texels are
      // premultiplied. The left half is opaque, and the right half's alpha cycles 0, 40, 80 by
      // row. For example, x = 47, y = 1 at width 48 gives alpha 40 and red 40 * 47 / 48 = 39 after
      // integer division.
      p[3] = static_cast<uint8_t>(x < width / 2 ? 255 : 40 * (y % 3));
      p[0] = static_cast<uint8_t>(p[3] * x / width);
      p[1] = static_cast<uint8_t>(p[3] * y / height);
      p[2] = static_cast<uint8_t>(p[3] / 2);
    }
  return image;
}

// The built plug-in in the strict host: every call is followed by the check of
// the default state and of GL errors, which throws on a difference.
TEST_F(LifecycleGLTest, ManyFramesThroughTheStrictHostLeaveNothingBehind) {
  ffglhost::HostTarget target(48, 32);
  ffglhost::InputTexture plain(48, 32), padded(20, 12, 32, 16);
  plain.Upload(Picture(48, 32));
  padded.Upload(Picture(20, 12));
  // Taken after the host's target and both inputs exist, so a later NewSince names only objects
  // the plug-in made.
  const kivtest::GLObjectCensus beforePlugin = kivtest::GLObjectCensus::Take();

  struct Frame {
    int viewport[4];
    bool resize;
    const char* set;
    bool paddedInput;
    double time;
  };
  // Each row sets one parameter through its assignment string. Rows also move the viewport off the
  // origin or to odd sizes like 17 x 29, ask for a resize, switch between the two inputs, and let
  // time step back (0.5 then 0.4) or jump ahead to 3.0.
  const Frame frames[] = {
      {{0, 0, 48, 32}, false, "Render_Scale=Full", false, 0.0},
      {{0, 0, 48, 32}, false, "Render_Scale=50%", false, 0.03},
      {{4, 2, 40, 24}, false, "Motion_Mode=Motion", true, 0.06},
      {{4, 2, 40, 24}, false, "Scope=Full Frame", true, 0.09},
      {{0, 0, 17, 29}, false, "Render_Scale=75%", false, 0.12},
      {{0, 0, 17, 29}, true, "Mask_Source=Luma Key", false, 0.5},
      {{0, 0, 48, 32}, false, "Edge_Smooth=0", true, 0.4},
      {{0, 0, 48, 32}, true, "Inertia=2", true, 0.43},
      {{3, 5, 30, 20}, false, "Material=Solid", false, 3.0},
      {{3, 5, 30, 20}, false, "Render_Scale=Auto", false, 3.03},
      {{0, 0, 48, 32}, false, "Scope=Person", true, 3.06},
  };
  // With the guard strict, any difference in state or a GL error throws a HostError. It is turned
  // into a test failure here, so the final census below still runs.
  try {
    ffglhost::PluginLibrary library(kivtest::BuildPath("KIV_PLUGIN"));
    ffglhost::StateGuard guard(target.bindings(), /*strict=*/true);
    ffglhost::ScopedObserver observing(library, guard);
    ffglhost::LibraryInitialisation initialisation(library);
    const ffglhost::PluginDescription info = ffglhost::ReadPluginDescription(library);
    // Two whole instance lives under one library initialisation: the second must work after the
    // first has released its GL objects.
    for (int life = 0; life < 2; ++life) {
      SCOPED_TRACE(life);
      // The instance is created at the target's own viewport, so the guard must expect that
      // viewport again after the previous life's last frame.
      guard.Rebind(target.bindings());
      ffglhost::PluginInstance instance(library, target.viewport());
      for (const Frame& f : frames) {
        SCOPED_TRACE(f.set);
        // Only the viewport differs from the target's bindings, so after every call the guard
        // checks for exactly this frame's viewport and the target's framebuffers.
        ffglhost::HostBindings bindings = target.bindings();
        for (int i = 0; i < 4; ++i) bindings.viewport[i] = f.viewport[i];
        guard.Rebind(bindings);
        if (f.resize) {
          // The resize always starts at the origin and takes its size from the frame's viewport
          // width and height.
          const FFGLViewportStruct size{0, 0, static_cast<uint32_t>(f.viewport[2]),
                                        static_cast<uint32_t>(f.viewport[3])};
          library.CallWithPointer(ffgl::kResize, &size, instance.id());
        }
        instance.SetParameter(ffglhost::ResolveAssignment(info.parameters, f.set));
        instance.SetTime(f.time);
        // The fractional part of half the time, kept in 0..1 for non-negative times: 3.03 gives
        // 1.515, so the phase is 0.515.
        instance.SetBeatInfo(120.0f, static_cast<float>(f.time * 0.5 - static_cast<int>(f.time * 0.5)));
        EXPECT_TRUE(instance.ProcessFrame(f.paddedInput ? padded : plain, target.framebuffer()).succeeded);
      }
      instance.Release();
      // An empty string means the census found no object that was absent before the plug-in was
      // loaded.
      EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(beforePlugin), "") << "left behind by the GL release";
    }
  } catch (const ffglhost::HostError& error) {
    FAIL() << error.what();
  }
  EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(beforePlugin), "");
}

// Every program and target goes at the GL release, the pool slots are given
// back and the stored sizes and flags start over; the next frame after a new
// initialisation builds everything again.
TEST_F(LifecycleGLTest, CleanFreesEverythingAndANewInitialisationRebuilds) {
  auto input = pipelinetest::UniformInput(24, 16, {0.4f, 0.4f, 0.4f, 1.0f});
  const kivtest::GLObjectCensus before = kivtest::GLObjectCensus::Take();
  auto host = std::make_unique<EffectHost>(40, 24);
  host->Set("Motion_Mode", 1.0f);
  // Motion_Mode makes a reveal target and the half scale uses a scaled slot, so the release has
  // both to free.
  host->Set("Render_Scale", pipelinetest::kRenderScaleHalf);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(host->Frame(*input));
  // The reference stays valid across ReleaseGL and InitGL because the effect object itself lives
  // on; every later check reads the same state.
  const kivfx::PipelineState& pipeline = host->pipeline();
  ASSERT_TRUE(pipeline.stab.Targets().reveal.Exists());
  ASSERT_FALSE(pipeline.scaled.Slot().Empty());

  host->ReleaseGL();
  // The host's own framebuffer and texture are still alive, so the new objects must be exactly
  // those.
  EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(before), host->HostObjects())
      << "the GL release left objects behind";
  EXPECT_EQ(pipeline.fields.Targets().size, (kivfx::PixelSize{}));
  EXPECT_EQ(pipeline.stab.Targets().size, (kivfx::PixelSize{}));
  EXPECT_EQ(pipeline.scaled.Size(), (kivfx::PixelSize{}));
  EXPECT_TRUE(pipeline.scaled.Slot().Empty());
  EXPECT_FALSE(pipeline.stab.Activity().StabilisationActive());
  EXPECT_FALSE(pipeline.stab.Activity().RevealActive());
  // This is the only instance, so the shared pool must hold no entries after its release.
  EXPECT_TRUE(kivfx::TargetPool::Shared().Entries().empty());

  ASSERT_TRUE(host->InitGL());
  ASSERT_TRUE(host->Frame(*input));
  EXPECT_TRUE(pipeline.stab.Targets().reveal.Exists());
  // Render_Scale survives the release, so the first frame after the new initialisation takes the
  // scaled path again.
  EXPECT_EQ(pipeline.lastFrame.MainCase(), kivfx::MainPassCase::Scaled);
  EXPECT_EQ(pipeline.fields.FieldWarmUp().Count(), 1) << "the new field did not start cold";
  // Destroying the host releases the effect and deletes the host's objects, so the census goes
  // back to where it started.
  host.reset();
  EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(before), "");
}

// The field follows the viewport the SDK stored: the frame's viewport alone
// changes the render size, a resize re-creates the field.
TEST_F(LifecycleGLTest, ResizeWithoutANewInitialisation) {
  auto input = pipelinetest::MakeInput(32, 32, [](int x, int y) { return RGBA{x / 31.0f, y / 31.0f, 0.5f, 1.0f}; });
  // The field width is 480 and its height follows the stored aspect: 480 * 36 / 64 = 270.
  EffectHost host(64, 36);
  host.Set("Render_Scale", pipelinetest::kRenderScaleFull);
  const kivfx::PipelineState& pipeline = host.pipeline();
  ASSERT_TRUE(host.Frame(*input));
  EXPECT_EQ(pipeline.fields.Targets().size, (kivfx::PixelSize{480, 270}));

  // With a 32 x 32 host viewport at full scale, the gradient must land in the lower-left 32 x 32
  // of the 64-wide picture within one 8-bit step. Every third pixel is checked.
  const auto expectInputInViewport = [&] {
    const std::vector<float> picture = host.host().read();
    for (int y = 0; y < 32; y += 3)
      for (int x = 0; x < 32; x += 3) {
        const RGBA pixel = pipelinetest::TexelAt(picture, 64, x, y);
        ASSERT_NEAR(pixel[0], x / 31.0f, kivtest::kOneStep8Bit) << x << ", " << y;
        ASSERT_NEAR(pixel[1], y / 31.0f, kivtest::kOneStep8Bit) << x << ", " << y;
      }
  };
  host.SetHostViewport(0, 0, 32, 32);
  ASSERT_TRUE(host.Frame(*input));
  EXPECT_EQ(pipeline.fields.Targets().size, (kivfx::PixelSize{480, 270})) << "the frame's viewport changed the field";
  expectInputInViewport();

  // After the resize the stored viewport is square, so the field becomes 480 x 480 and both
  // warm-ups count from 1 again.
  host.Resize(32, 32);
  ASSERT_TRUE(host.Frame(*input));
  EXPECT_EQ(pipeline.fields.Targets().size, (kivfx::PixelSize{480, 480}));
  EXPECT_EQ(pipeline.fields.Targets().maskField.Newest().GetHeight(), 480);
  EXPECT_EQ(pipeline.fields.FieldWarmUp().Count(), 1);
  EXPECT_EQ(pipeline.fields.PhysicsWarmUp().Count(), 1);
  expectInputInViewport();
}

// A field that cannot be created (here: taller than any texture) fails the
// frame, draws nothing and keeps nothing; a later frame tries again.
TEST_F(LifecycleGLTest, FieldThatCannotBeCreatedFailsTheFrame) {
  auto input = pipelinetest::UniformInput(16, 16, {0.4f, 0.4f, 0.4f, 1.0f});
  EffectHost host(32, 16);
  ASSERT_TRUE(host.Frame(*input));
  const kivtest::GLObjectCensus withField = kivtest::GLObjectCensus::Take();
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // A width of 1 makes the field height 480 * maxSize, which is beyond any texture size.
  host.Resize(1, maxSize);  // field height 480 * maxSize
  const RGBA kHostColour{0.25f, 0.5f, 0.75f, 1.0f};
  // The known colour shows whether the failed frame drew anything into the host.
  host.ClearHost(kHostColour);
  EXPECT_FALSE(host.Frame(*input));
  const kivtest::RGBA pixel = host.host().at(4, 4);
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(pixel[c], kHostColour[c], kivtest::kOneStep8Bit);
  EXPECT_FALSE(host.pipeline().fields.Targets().first.Exists());
  EXPECT_EQ(host.pipeline().fields.Targets().size, (kivfx::PixelSize{}));
  // The census is compared the other way round: objects that existed with the field are missing
  // now, so the old field was freed.
  EXPECT_NE(withField.NewSince(kivtest::GLObjectCensus::Take()), "") << "the old field was kept";

  // Back to 32 x 16, so the next frame must create a 480 x 240 field again.
  host.Resize(32, 16);
  EXPECT_TRUE(host.Frame(*input));
  EXPECT_EQ(host.pipeline().fields.Targets().size, (kivfx::PixelSize{480, 240}));
}

// GL initialisation stops at the first program that fails and leaves nothing.
TEST_F(LifecycleGLTest, InitialisationFailsOnTheFirstProgramThatDoesNotCompile) {
  const kivtest::GLObjectCensus before = kivtest::GLObjectCensus::Take();
  const char* withMemory =
      "vec4 fxPre( vec2 p ) { return vec4( p, 0.0, 1.0 ); }\n"
      "vec4 fxState( vec2 p ) { return vec4( 0.0 ); }\n"
      "void main() { fragColor = texture( inputTexture, i_uv ); }\n";
  const struct {
    const char* name;
    const char* body;
    bool initialises;
  } cases[] = {
      {"pre and state programs compile", withMemory, true},
      {"no fxState: the state program fails", pipelinetest::kPassThroughBody, false},
  };
  auto input = pipelinetest::UniformInput(16, 16, {0.4f, 0.4f, 0.4f, 1.0f});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestEffect::Options options;
    options.body = c.body;
    // With pre and state both enabled, the body must define fxPre and fxState; the pass-through
    // body defines neither, so the state program fails to compile.
    options.pre = options.state = true;
    TestEffect effect(options);
    kivtest::ProbeTarget target(16, 16, GL_RGBA8);
    // The effect is called directly, not through EffectHost, so the test sets the host's default
    // state itself: both framebuffers on the target, with a 16 x 16 viewport.
    ffglhost::HostBindings host;
    host.drawFramebuffer = host.readFramebuffer = target.framebuffer();
    host.viewport[2] = host.viewport[3] = 16;
    ffglhost::ApplyDefaultState(host);
    const FFGLViewportStruct viewport{0, 0, 16, 16};
    EXPECT_EQ(effect.InitGL(&viewport) == ffgl::kSuccess, c.initialises);
    // Whether initialisation succeeds or fails, the context must be left in the host's default
    // state.
    EXPECT_EQ(ffglhost::CheckDefaultState(host), "");
    if (c.initialises) {
      FFGLTextureStruct record{16, 16, 16, 16, input->id()};
      FFGLTextureStruct* inputs[] = {&record};
      ProcessOpenGLStruct frame{1, inputs, target.framebuffer()};
      EXPECT_EQ(effect.ProcessOpenGL(&frame), ffgl::kSuccess);
      EXPECT_EQ(ffglhost::CheckDefaultState(host), "");
      effect.DeInitGL();
    }
    // Puts the default state back with default-constructed bindings before this case's target goes
    // out of scope.
    ffglhost::ApplyDefaultState({});
  }
  // The uniform input made before the loop is the only object expected to remain.
  EXPECT_EQ(kivtest::GLObjectCensus::Take().NewSince(before), "texture 1") << "only the input may remain";
}

}  // namespace
