// Two render threads at once, as hosts that render layers or previews on more
// than one thread do: each thread has a GL context of its own and instances of
// its own, and both process frames at the same time. Every instance must draw
// exactly what it draws alone in a context of its own, and hand every call
// back with the host's state as found. scripts/tsan.sh runs this program
// under ThreadSanitizer, which names any data race on the way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/DefaultState.h"
#include "host/GLContext.h"
#include "GLTest.h"
#include "host/HostTarget.h"
#include "host/InputTexture.h"
#include "host/ParameterAssignment.h"
#include "media/PerformerClip.h"
#include "host/PluginDescription.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"

namespace {

using ffglhost::Image;

constexpr int kFrames = 5;

struct InstancePlan {
  const char* name;
  std::vector<std::string> sets;
};

// One render thread: an output size and the instances it runs side by side.
// Instances of one thread that scale to the same size share one pooled
// target (Render_Scale, and the effect target that debris draws through).
struct ThreadPlan {
  int width, height;
  std::vector<InstancePlan> instances;
};

const ThreadPlan kThreads[] = {
    {96, 54,
     {{"scaled", {"Render_Scale=50%", "Debris=0"}},
      {"scaled, other hue", {"Render_Scale=50%", "Debris=0", "Hue=0.2"}},
      {"debris", {"Debris=1", "Material=Sparks"}}}},
    {80, 64,
     {{"debris scaled", {"Debris=1", "Render_Scale=50%", "Material=Solid"}},
      {"debris scaled, other reach", {"Debris=1", "Render_Scale=50%", "Material=Solid", "Reach=1"}},
      {"full", {"Render_Scale=Full", "Debris=0"}}}},
};

// What one render thread saw: each instance's last picture, and the first
// problem it met (empty when none).
struct ThreadResult {
  std::vector<Image> pictures;
  std::string problem;
};

// Runs `plan` (or only instance `only` of it) in a context of the calling
// thread's own; a short-lived extra instance comes and goes half-way.
ThreadResult RunThread(ffglhost::PluginLibrary& library, const ffglhost::PluginDescription& info,
                       const ThreadPlan& plan, int only = -1) {
  ThreadResult result;
  ffglhost::GLContext context;
  if (!context.valid() || !context.makeCurrent()) {
    result.problem = "no context: " + context.error();
    return result;
  }
  try {
    ffglhost::HostTarget target(plan.width, plan.height);
    const ffglhost::HostBindings host = target.bindings();
    const auto check = [&host](const std::string& call) {
      const std::string difference = ffglhost::CheckDefaultState(host);
      if (!difference.empty()) throw std::runtime_error("after " + call + ": " + difference);
    };
    const ffglhost::PerformerClip clip(plan.width, plan.height);
    ffglhost::InputTexture input(plan.width, plan.height);

    std::vector<std::unique_ptr<ffglhost::PluginInstance>> instances;
    for (size_t i = 0; i < plan.instances.size(); ++i) {
      if (only >= 0 && static_cast<int>(i) != only) continue;
      ffglhost::ApplyDefaultState(host);
      instances.push_back(std::make_unique<ffglhost::PluginInstance>(library, target.viewport()));
      check("instantiate");
      for (const std::string& set : plan.instances[i].sets)
        instances.back()->SetParameter(ffglhost::ResolveAssignment(info.parameters, set));
    }
    result.pictures.resize(instances.size());
    std::unique_ptr<ffglhost::PluginInstance> extra;
    for (int frame = 0; frame < kFrames; ++frame) {
      // Instances come and go in this context while the other thread renders.
      if (only < 0 && frame == 1) {
        ffglhost::ApplyDefaultState(host);
        extra = std::make_unique<ffglhost::PluginInstance>(library, target.viewport());
        check("instantiate");
      }
      if (extra && frame == 3) {
        ffglhost::ApplyDefaultState(host);
        extra->Release();
        extra.reset();
        check("de-instantiate");
      }
      input.Upload(clip.Frame(frame));
      std::vector<ffglhost::PluginInstance*> running;
      for (auto& instance : instances) running.push_back(instance.get());
      if (extra) running.push_back(extra.get());
      for (size_t i = 0; i < running.size(); ++i) {
        running[i]->SetTime(frame / 30.0);
        running[i]->SetBeatInfo(120.0f, 0.1f * frame);
        ffglhost::ApplyDefaultState(host);
        target.Clear();
        if (!running[i]->ProcessFrame(input, target.framebuffer()).succeeded)
          throw std::runtime_error("frame " + std::to_string(frame) + " failed");
        check("frame " + std::to_string(frame));
        if (i < instances.size()) result.pictures[i] = target.Read();
      }
    }
    for (auto& instance : instances) {
      ffglhost::ApplyDefaultState(host);
      instance->Release();
      check("de-instantiate");
    }
  } catch (const std::exception& error) {
    result.problem = error.what();
  }
  ffglhost::GLContext::releaseCurrent();
  return result;
}

// A count of bytes that differ, and the largest difference.
std::string Difference(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height) return "sizes differ";
  size_t count = 0;
  int largest = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) {
    const int d = std::abs(static_cast<int>(a.rgba[i]) - static_cast<int>(b.rgba[i]));
    count += d != 0;
    largest = std::max(largest, d);
  }
  return count == 0 ? "" : std::to_string(count) + " bytes differ, by up to " + std::to_string(largest);
}

class TwoRenderThreadsGLTest : public kivtest::GLTest {};

TEST_F(TwoRenderThreadsGLTest, EachInstanceDrawsWhatItDrawsAloneWhileAnotherThreadRenders) {
  // Both read once per process: time follows the host's clock, and the pass
  // timer runs, so that its per-context queries are exercised as well.
  setenv("FX_DEMO_CLOCK", "1", 1);
  setenv("FX_PASS_TIMES", "1", 1);
  ffglhost::PluginLibrary library(kivtest::BuildPath("KIV_PLUGIN"));
  ffglhost::LibraryInitialisation initialisation(library);
  const ffglhost::PluginDescription info = ffglhost::ReadPluginDescription(library);
  ffglhost::GLContext::releaseCurrent();

  // Each instance alone, one after another, in a context of its own.
  std::vector<std::vector<Image>> alone;
  for (const ThreadPlan& plan : kThreads) {
    alone.emplace_back();
    for (size_t i = 0; i < plan.instances.size(); ++i) {
      ThreadResult single;
      std::thread([&] { single = RunThread(library, info, plan, static_cast<int>(i)); }).join();
      ASSERT_EQ(single.problem, "") << plan.instances[i].name << " alone";
      alone.back().push_back(single.pictures.at(0));
    }
  }

  // Then both threads at once, each with all its instances.
  for (int repeat = 0; repeat < 2; ++repeat) {
    ThreadResult results[2];
    std::thread first([&] { results[0] = RunThread(library, info, kThreads[0]); });
    std::thread second([&] { results[1] = RunThread(library, info, kThreads[1]); });
    first.join();
    second.join();
    for (int t = 0; t < 2; ++t) {
      ASSERT_EQ(results[t].problem, "") << "render thread " << t + 1 << ", run " << repeat + 1;
      for (size_t i = 0; i < kThreads[t].instances.size(); ++i)
        EXPECT_EQ(Difference(results[t].pictures.at(i), alone[t][i]), "")
            << "render thread " << t + 1 << ", " << kThreads[t].instances[i].name << ", run " << repeat + 1;
    }
  }
  ASSERT_TRUE(kivtest::SharedContext().makeCurrent());
}

}  // namespace
