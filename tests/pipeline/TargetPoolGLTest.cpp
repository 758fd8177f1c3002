// The process-wide target pool: instances of one GL context that want the same
// size share one target, entries of different contexts never mix, and an entry
// lives exactly as long as some slot refers to it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EffectHost.h"
#include "framework/gl/TargetPool.h"
#include "platform/Platform.h"

namespace {

using kivfx::TargetPool;

class TargetPoolGLTest : public kivtest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    ASSERT_TRUE(pool.Entries().empty()) << "an earlier test left pool entries";
  }
  void TearDown() override {
    for (TargetPool::Slot* slot : {&a, &b, &c}) pool.Release(*slot);
    EXPECT_TRUE(pool.Entries().empty());
    GLTest::TearDown();
  }
  // The entries' (width, references), in list order.
  std::vector<std::pair<int, int>> Widths() const {
    std::vector<std::pair<int, int>> widths;
    for (const auto& entry : pool.Entries()) widths.push_back({entry.width, entry.references});
    return widths;
  }

  TargetPool& pool = TargetPool::Shared();
  TargetPool::Slot a, b, c;
};

TEST_F(TargetPoolGLTest, SlotsOfOneContextShareAnEntryUntilTheLastRelease) {
  ASSERT_TRUE(pool.Acquire(a, 32, 18));
  ASSERT_TRUE(pool.Acquire(b, 32, 18));
  ASSERT_EQ(a.Target(), b.Target());
  const GLuint framebuffer = a.Target()->GetGLID();
  ASSERT_EQ(pool.Entries().size(), 1u);
  const TargetPool::EntryState entry = pool.Entries()[0];
  EXPECT_EQ(entry.context, platform::CurrentGLContext());
  EXPECT_EQ(entry.format, static_cast<GLenum>(GL_RGBA8));
  EXPECT_EQ(entry.references, 2);
  EXPECT_EQ(a.Target()->GetInternalFormat(), static_cast<GLenum>(GL_RGBA8));

  pool.Release(a);
  EXPECT_TRUE(a.Empty());
  EXPECT_EQ(Widths(), (std::vector<std::pair<int, int>>{{32, 1}}));
  EXPECT_TRUE(glIsFramebuffer(framebuffer)) << "freed while a slot still refers to it";
  pool.Release(b);
  EXPECT_TRUE(pool.Entries().empty());
  EXPECT_FALSE(glIsFramebuffer(framebuffer));
  pool.Release(b);  // an empty slot: nothing happens
}

TEST_F(TargetPoolGLTest, AcquiringTheSizeASlotHoldsChangesNothing) {
  ASSERT_TRUE(pool.Acquire(a, 32, 18));
  const ffglex::FFGLFBO* target = a.Target();
  const GLuint framebuffer = target->GetGLID();
  ASSERT_TRUE(pool.Acquire(a, 32, 18));
  EXPECT_EQ(a.Target(), target);
  EXPECT_EQ(a.Target()->GetGLID(), framebuffer);
  EXPECT_EQ(Widths(), (std::vector<std::pair<int, int>>{{32, 1}}));
}

TEST_F(TargetPoolGLTest, ANewSizeGivesTheOldEntryBack) {
  ASSERT_TRUE(pool.Acquire(a, 32, 18));
  ASSERT_TRUE(pool.Acquire(b, 32, 18));
  ASSERT_TRUE(pool.Acquire(a, 48, 27));  // b keeps the old size
  EXPECT_EQ(Widths(), (std::vector<std::pair<int, int>>{{32, 1}, {48, 1}}));
  ASSERT_TRUE(pool.Acquire(b, 48, 27));  // the last reference to 32 x 18 goes
  EXPECT_EQ(Widths(), (std::vector<std::pair<int, int>>{{48, 2}}));
  EXPECT_EQ(a.Target(), b.Target());
  EXPECT_EQ(a.Target()->GetWidth(), 48);
  EXPECT_EQ(a.Target()->GetHeight(), 27);
}

TEST_F(TargetPoolGLTest, RemovingAnEntryKeepsTheOrderOfTheOthers) {
  ASSERT_TRUE(pool.Acquire(a, 16, 16));
  ASSERT_TRUE(pool.Acquire(b, 24, 16));
  ASSERT_TRUE(pool.Acquire(c, 32, 16));
  pool.Release(b);
  EXPECT_EQ(Widths(), (std::vector<std::pair<int, int>>{{16, 1}, {32, 1}}));
  ASSERT_TRUE(pool.Acquire(b, 24, 16));  // appended at the end
  EXPECT_EQ(Widths(), (std::vector<std::pair<int, int>>{{16, 1}, {32, 1}, {24, 1}}));
}

TEST_F(TargetPoolGLTest, ATargetThatCannotBeMadeLeavesTheSlotEmpty) {
  ASSERT_TRUE(pool.Acquire(a, 32, 18));
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  for (auto size : std::vector<std::pair<int, int>>{{0, 18}, {32, -1}, {maxSize + 1, 16}}) {
    SCOPED_TRACE(size.first);
    EXPECT_FALSE(pool.Acquire(a, size.first, size.second));
    EXPECT_TRUE(a.Empty());
    EXPECT_EQ(a.Target(), nullptr);
    EXPECT_TRUE(pool.Entries().empty()) << "a failed acquisition left an entry, or kept the old one";
  }
}

TEST_F(TargetPoolGLTest, ContextsNeverShareAnEntry) {
  ffglhost::GLContext other;  // current once made
  ASSERT_TRUE(other.valid()) << other.error();
  ASSERT_TRUE(kivtest::SharedContext().makeCurrent());
  ASSERT_TRUE(pool.Acquire(a, 32, 18));
  ASSERT_TRUE(other.makeCurrent());
  ASSERT_TRUE(pool.Acquire(b, 32, 18));
  EXPECT_NE(a.Target(), b.Target());
  const std::vector<TargetPool::EntryState> entries = pool.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_NE(entries[0].context, entries[1].context);
  EXPECT_EQ(entries[1].context, other.handle());
  EXPECT_EQ(entries[0].references + entries[1].references, 2);
  // Each slot goes back in its own context.
  pool.Release(b);
  ASSERT_TRUE(kivtest::SharedContext().makeCurrent());
  pool.Release(a);
}

// Two instances in one context at the same render size draw one after the
// other into one scale target; each GL release gives one reference back.
TEST_F(TargetPoolGLTest, InstancesShareTheScaleTarget) {
  auto input = pipelinetest::UniformInput(16, 16, {0.2f, 0.4f, 0.6f, 1.0f});
  auto first = std::make_unique<pipelinetest::EffectHost>(40, 24);
  auto second = std::make_unique<pipelinetest::EffectHost>(40, 24);
  for (auto* host : {first.get(), second.get()}) {
    host->Set("Render_Scale", pipelinetest::kRenderScaleHalf);  // 20 x 12, at least 16 x 16
    ASSERT_TRUE(host->Frame(*input));
    EXPECT_EQ(host->pipeline().lastFrame.MainCase(), kivfx::MainPassCase::Scaled);
    EXPECT_EQ(host->pipeline().scaled.Size(), (kivfx::PixelSize{20, 16}));
  }
  EXPECT_EQ(first->pipeline().scaled.Slot().Target(), second->pipeline().scaled.Slot().Target());
  EXPECT_EQ(Widths(), (std::vector<std::pair<int, int>>{{20, 2}}));

  first->Set("Render_Scale", pipelinetest::kRenderScaleFull);  // the slot keeps its entry
  ASSERT_TRUE(first->Frame(*input));
  EXPECT_EQ(first->pipeline().lastFrame.MainCase(), kivfx::MainPassCase::Direct);
  EXPECT_EQ(Widths(), (std::vector<std::pair<int, int>>{{20, 2}}));

  first->ReleaseGL();
  EXPECT_TRUE(first->pipeline().scaled.Slot().Empty());
  EXPECT_EQ(Widths(), (std::vector<std::pair<int, int>>{{20, 1}}));
  ASSERT_TRUE(second->Frame(*input)) << "the remaining instance lost its target";
  second->ReleaseGL();
  EXPECT_TRUE(pool.Entries().empty());
}

}  // namespace
