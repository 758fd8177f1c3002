// The motion pass reading the luma that the mask pass took from the same four
// input taps gives the fields of the passes as they were, exactly: the
// previous mask and motion passes and the current ones run side by side, each
// followed by the blurs and the field smoothing as in the pipeline (linear
// filters, 16-bit float field targets), over a few frames of a moving input
// with colour at alpha 0 (a host texture without alpha, where the mask's own
// luma is 0 but the motion luma is not) and dark, nearly transparent texels.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GLTest.h"
#include "PassRun.h"
#include "PreviousFieldPasses.h"
#include "framework/passes/PassTexts.h"

namespace {

using kivtest::ProbeTarget;
using kivtest::ProbeTexture;
using passtest::Input;
using passtest::ProbePass;
using passtest::RGBA;

constexpr int kFieldW = 24, kFieldH = 14;
constexpr int kInputW = 2 * kFieldW, kInputH = 2 * kFieldH;  // four taps per field texel

// Frame t: a premultiplied figure with a colour ramp that walks to the right
// over a background whose colour has alpha 0, with grain and a dark corner.
std::vector<float> InputFrame(int t) {
  return passtest::Generate(kInputW, kInputH, [t](int x, int y) {
    const int x0 = 10 + 3 * t;
    const bool figure = x >= x0 && x < x0 + 14 && y >= 6 && y < 22;
    const float grain = static_cast<float>((x * 7 + y * 13 + t * 5) % 11) / 40.0f;
    if (x < 4 && y < 4) return RGBA{1e-5f * (x + 1), 2e-5f * (y + 1), 0.0f, 0.004f * (x + y + 1)};
    if (!figure) return RGBA{0.3f + grain, 0.6f - grain, 0.2f, 0.0f};
    const float a = 0.6f + 0.4f * static_cast<float>((x + y) % 3) / 2.0f;
    return RGBA{(0.2f + 0.02f * (x - x0)) * a, (0.5f + grain) * a, 0.7f * a, a};
  });
}

// Field targets filter linearly, as the pipeline's do.
void Linear(const ProbeTarget& target) {
  glTextureParameteri(target.texture(), GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTextureParameteri(target.texture(), GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

struct FieldTarget : ProbeTarget {
  explicit FieldTarget(GLenum format = GL_RGBA16F) : ProbeTarget(kFieldW, kFieldH, format) { Linear(*this); }
};

// A ping-pong pair of field targets.
struct FieldPair {
  FieldTarget a, b;
  int index = 0;
  const ProbeTarget& Newest() const { return index == 0 ? a : b; }
  const ProbeTarget& Next() const { return index == 0 ? b : a; }
  void Flip() { index = 1 - index; }
};

class FieldPassesBeforeAfterGLTest : public kivtest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    mask_ = std::make_unique<ProbePass>(kMaskFS);
    motion_ = std::make_unique<ProbePass>(kMotionFS);
    previousMask_ = std::make_unique<ProbePass>(passtest::kPreviousMaskFS);
    previousMotion_ = std::make_unique<ProbePass>(passtest::kPreviousMotionFS);
    blur_ = std::make_unique<ProbePass>(kBlurFS);
    fieldStab_ = std::make_unique<ProbePass>(kFieldStabFS);
    for (const auto* p : {&mask_, &motion_, &previousMask_, &previousMotion_, &blur_, &fieldStab_})
      ASSERT_TRUE((*p)->valid()) << (*p)->log();
  }
  void TearDown() override {
    for (auto* p : {&mask_, &motion_, &previousMask_, &previousMotion_, &blur_, &fieldStab_}) p->reset();
    GLTest::TearDown();
  }

  struct Fields {
    FieldPair mask, motion;
  };

  const std::vector<float> texel_ = {1.0f / kFieldW, 1.0f / kFieldH};

  void MaskPass(const ProbePass& program, const ProbeTarget& out, GLuint input) const {
    program.Draw(out, {Input{"inputTexture", 0, input}},
                 {{"maxUV", {1, 1}}, {"fieldTexel", texel_}, {"maskMode", {0}}, {"lumaKey", {0.12f}}});
  }
  // The blurs and the field smoothing, as the pipeline draws them.
  void MaskField(const ProbeTarget& first, Fields& fields, float warm) const {
    FieldTarget second;
    blur_->Draw(second, {Input{"src", 0, first.texture()}}, {{"dir", {texel_[0], 0}}, {"passIndex", {0}}});
    blur_->Draw(first, {Input{"src", 0, second.texture()}}, {{"dir", {0, texel_[1]}}, {"passIndex", {1}}});
    fieldStab_->Draw(fields.mask.Next(),
                     {Input{"curTex", 0, first.texture()}, Input{"prevTex", 1, fields.mask.Newest().texture()}},
                     {{"amin", {0.28f}}, {"warm", {warm}}});
    fields.mask.Flip();
  }
  // Before: the mask pass writes the field alone; motion from the input.
  void PreviousFrame(GLuint input, Fields& fields, float warm) const {
    FieldTarget first;
    MaskPass(*previousMask_, first, input);
    previousMotion_->Draw(fields.motion.Next(),
                          {Input{"inputTexture", 0, input}, Input{"prevTex", 1, fields.motion.Newest().texture()}},
                          {{"maxUV", {1, 1}}, {"fieldTexel", texel_}, {"sens", {0.8f}}, {"decay", {0.9f}},
                           {"warm", {warm}}});
    fields.motion.Flip();
    MaskField(first, fields, warm);
  }

  // After: the mask pass writes the field and the motion luma (32-bit float)
  // at once; motion from that luma.
  void Frame(GLuint input, Fields& fields, float warm) const {
    passtest::ProbeTargetPair maskOutput(kFieldW, kFieldH, GL_RGBA16F, GL_RGBA32F);
    Linear(maskOutput.location0);
    Linear(maskOutput.location1);
    MaskPass(*mask_, maskOutput.drawTarget(), input);
    motion_->Draw(fields.motion.Next(),
                  {Input{"lumaTex", 0, maskOutput.location1.texture()},
                   Input{"prevTex", 1, fields.motion.Newest().texture()}},
                  {{"fieldTexel", texel_}, {"sens", {0.8f}}, {"decay", {0.9f}}, {"warm", {warm}}});
    fields.motion.Flip();
    MaskField(maskOutput.location0, fields, warm);
  }

  std::unique_ptr<ProbePass> mask_, motion_, previousMask_, previousMotion_, blur_, fieldStab_;
};

TEST_F(FieldPassesBeforeAfterGLTest, MaskAndMotionFieldsAreThoseOfTheSeparateReads) {
  Fields before, after;
  for (int t = 0; t < 5; ++t) {
    SCOPED_TRACE(testing::Message() << "frame " << t);
    ProbeTexture input(kInputW, kInputH, InputFrame(t));
    const float warm = t < 2 ? 0.0f : 1.0f;
    PreviousFrame(input.id(), before, warm);
    Frame(input.id(), after, warm);
    // The effect's hard edges (bars, inertia-displaced coordinates) turn one
    // step of a 16-bit float into a visible pixel: the same fields, exactly.
    EXPECT_EQ(before.mask.Newest().read(), after.mask.Newest().read()) << "mask field";
    EXPECT_EQ(before.motion.Newest().read(), after.motion.Newest().read()) << "motion field";
  }
  // The fixture moves: the motion field saw motion.
  float raw = 0.0f;
  for (int y = 0; y < kFieldH; ++y)
    for (int x = 0; x < kFieldW; ++x) raw = std::max(raw, after.motion.Newest().at(x, y)[1]);
  EXPECT_GT(raw, 0.5f);
}

}  // namespace
