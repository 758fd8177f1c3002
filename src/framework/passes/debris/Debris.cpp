#include "framework/passes/debris/Debris.h"

#include "ffgl/DebugLabels.h"
#include "framework/gl/RenderTargets.h"
#include "framework/passes/PassTexts.h"

namespace kivfx {

namespace {
constexpr GLenum kStateFormat = GL_RGBA32F;
constexpr GLenum kAtlasFormat = GL_RGBA8;
// 24 bits of piece list per channel: whole numbers a 32-bit float holds exactly.
constexpr GLenum kTileFormat = GL_RGBA32F;
}  // namespace

DebrisProgramTexts DebrisProgramTexts::Built() {
  return {kDebrisSimFS, kDebrisDrawFS, kDebrisAtlasFS, kDebrisCullFS, kDebrisPlainFS};
}

bool DebrisSet::Exists() const {
  for (const ffglex::FFGLFBO& stage : stages)
    if (!stage.Exists()) return false;
  return stageOutputs.Exists() && atlas.Exists();
}

bool DebrisSet::Create() {
  bool created = true;
  for (ffglex::FFGLFBO& stage : stages) created = created && RecreateTarget(stage, {kDebrisPieces, 1}, kStateFormat);
  stageOutputs.Release();
  created = created && stageOutputs.Create({&stages[0], &stages[1], &stages[2], &stages[3]});
  created = created && RecreateTarget(atlas, {kDebrisAtlasWidth, kDebrisAtlasHeight}, kAtlasFormat);
  if (!created) {
    Release();
    return false;
  }
  static const char* const kStageLabels[kDebrisStages] = {"debris position and velocity", "debris life and spin",
                                                          "debris size and seed", "debris depth and tilt"};
  for (int stage = 0; stage < kDebrisStages; ++stage) stages[stage].Label(kStageLabels[stage]);
  stageOutputs.Label("debris stages");
  atlas.Label("debris atlas");
  return true;
}

void DebrisSet::Clear() const {
  for (const ffglex::FFGLFBO& stage : stages) ClearTarget(stage);
  ClearTarget(atlas);
}

void DebrisSet::Release() {
  stageOutputs.Release();  // before the textures it draws into
  for (ffglex::FFGLFBO& stage : stages) stage.Release();
  atlas.Release();
}

void Debris::Prepare(FramePreparation& preparation) {
  const FrameValues& frame = preparation.frame;
  if (!frame.passes.Runs(Pass::MainDebris)) return;
  if (!ProgramsReady() && !CompilePrograms()) {
    ReleasePrograms();
    preparation.switches.OffUntilRelease(Feature::Debris);  // no retry until the GL release
    return;
  }
  const PixelSize render = frame.Size(SizeRule::Render);
  if (!PrepareTargets(render, frame.Size(SizeRule::Host))) {
    preparation.switches.OffForFrame(Feature::Debris);
    return;
  }
  const ffglex::FFGLFBO& target = *EffectTarget();
  preparation.textures.Publish(Texture::EffectTarget, {target.GetTexture(), target.GetGLID(), render});
}

bool Debris::PrepareTargets(PixelSize render, PixelSize output) {
  const int width = render.width, height = render.height;
  if (width <= 0 || height <= 0 || output.width <= 0 || output.height <= 0) return false;
  if (!TargetPool::Shared().Acquire(slot_, width, height)) return false;
  if (!sets_[0].Exists() || !sets_[1].Exists()) {
    // Both sets or neither: a half-made pair would mix old and new pieces.
    if (!sets_[0].Create() || !sets_[1].Create()) {
      sets_[0].Release();
      sets_[1].Release();
      return false;
    }
    // All zero: every piece dead, every tile empty.
    sets_[0].Clear();
    sets_[1].Clear();
  }
  if (tileGeometry_ == 0) {
    glGenVertexArrays(1, &tileGeometry_);
    if (tileGeometry_ == 0) return false;
    ffglex::LabelObject(GL_VERTEX_ARRAY, tileGeometry_, "debris tile geometry");
  }
  if (!tiles_.Exists() || output != output_) {
    if (!RecreateTarget(tiles_, DebrisCullGrid(output), kTileFormat)) {
      output_ = {};
      return false;
    }
    tiles_.Label("debris tiles");
    output_ = output;
  }
  size_ = {width, height};
  return true;
}

bool Debris::CompilePrograms() {
  return debrisSim_.Compile(kQuadVS, texts_.debrisSim) && debrisDraw_.Compile(kDebrisTilesVS, texts_.debrisDraw) &&
         debrisAtlas_.Compile(kQuadVS, texts_.debrisAtlas) && debrisCull_.Compile(kQuadVS, texts_.debrisCull) &&
         debrisPlain_.Compile(kQuadVS, texts_.debrisPlain);
}

void Debris::ReleasePrograms() {
  debrisSim_.Release();
  debrisDraw_.Release();
  debrisAtlas_.Release();
  debrisCull_.Release();
  debrisPlain_.Release();
}

void Debris::Release() {
  ReleasePrograms();
  TargetPool::Shared().Release(slot_);
  sets_[0].Release();
  sets_[1].Release();
  tiles_.Release();
  if (tileGeometry_ != 0) glDeleteVertexArrays(1, &tileGeometry_);
  tileGeometry_ = 0;
  output_ = {};
  size_ = {};
}

void Debris::Draw(PassGroup, FrameDraw& draw) {
  const FrameValues& frame = draw.frame;
  if (!frame.passes.Runs(Pass::MainDebris)) return;
  const float aspect = DebrisAspect(size_.width, size_.height);
  particleTime_ = AdvanceParticleTime(particleTime_, frame.step);
  ++frameCounter_;
  const float seed = DebrisSeed(frameCounter_);
  const DebrisMaterial& material = kDebrisMaterials[DebrisMaterialRow(frame.material, config_.autoMaterial)];

  DebrisSimPass(draw, material, aspect, seed);
  DebrisAtlasPass(draw, aspect);
  setIndex_ = 1 - setIndex_;  // the state and atlas just written are current
  DebrisCullPass(draw, material, aspect);
  DebrisDrawPass(draw, material, aspect);
}

// In: the effect target, the current set, the physics, mask and motion fields.
// Out: the next set's four stages, in one draw.
void Debris::DebrisSimPass(FrameDraw& draw, const DebrisMaterial& m, float aspect, float seed) {
  const FrameValues& frame = draw.frame;
  const DebrisSet& current = Current();
  const GLuint maskField = draw.textures[Texture::MaskField].texture;
  const GLuint motionField = draw.textures[Texture::MotionField].texture;
  const bool useMotion = motionField != 0;
  using P = DebrisSimProgram;
  DrawPass(draw.bindings, debrisSim_, draw.quad, PassTarget::Into(Next().stageOutputs),
           {{P::kFxTex, EffectTarget()->GetTexture()},
            {P::kS0Tex, current.stages[0].GetTexture()},
            {P::kS1Tex, current.stages[1].GetTexture()},
            {P::kS2Tex, current.stages[2].GetTexture()},
            {P::kPhysTex, draw.textures[Texture::Physics].texture},
            {P::kFieldTex, maskField},
            {P::kMotionTex, useMotion ? motionField : maskField},
            {P::kS3Tex, current.stages[3].GetTexture()}},
           {{P::kUseMotion, useMotion ? 1.0f : 0.0f},
            {P::kDt, frame.step},
            {P::kAmount, frame.debrisAmount},
            {P::kInertia, frame.inertia},
            {P::kSeed, seed},
            {P::kAspect, aspect},
            {P::kMG, m.mG},
            {P::kMTau, m.mTau},
            {P::kMInherit, m.mInherit},
            {P::kMPop, m.mPop},
            {P::kMSpin, m.mSpin},
            {P::kMLife, m.mLife},
            {P::kMSizeMin, m.mSizeMin},
            {P::kMSizeMax, m.mSizeMax},
            {P::kMSpawn, m.mSpawn},
            {P::kMDrip, m.mDrip},
            {P::kMTurb, m.mTurb},
            {P::kMSizeBy, m.mSizeBy},
            {P::kMRest, m.mRest},
            {P::kMFric, m.mFric},
            {P::kMCollide, m.mCollide * frame.collide},
            {P::kMFloor, frame.ground}});
}

// In: the effect target, the current atlas, the next set's stages 0 and 2.
// Out: the next atlas; only the tiles of pieces spawned now read the picture.
void Debris::DebrisAtlasPass(FrameDraw& draw, float aspect) {
  using P = DebrisAtlasProgram;
  DrawPass(draw.bindings, debrisAtlas_, draw.quad, PassTarget::Into(Next().atlas),
           {{P::kFxTex, EffectTarget()->GetTexture()},
            {P::kPrevAtlas, Current().atlas.GetTexture()},
            {P::kS0Tex, Next().stages[0].GetTexture()},
            {P::kS2Tex, Next().stages[2].GetTexture()}},
           {{P::kAspect, aspect}});
}

// In: the state just written (current after the flip). Out: the tile list,
// one texel per screen tile of the host viewport.
void Debris::DebrisCullPass(FrameDraw& draw, const DebrisMaterial& m, float aspect) {
  const FrameValues& frame = draw.frame;
  const DebrisSet& written = Current();
  using P = DebrisCullProgram;
  DrawPass(draw.bindings, debrisCull_, draw.quad, PassTarget::Into(tiles_),
           {{P::kS0Tex, written.stages[0].GetTexture()},
            {P::kS1Tex, written.stages[1].GetTexture()},
            {P::kS2Tex, written.stages[2].GetTexture()},
            {P::kS3Tex, written.stages[3].GetTexture()}},
           {{P::kAspect, aspect},
            {P::kLastDt, frame.step},
            {P::kMShape, static_cast<GLint>(m.mShape)},
            {P::kMStretch, m.mStretch},
            {P::kMExpand, m.mExpand},
            {P::kMFlutA, m.mFlutA},
            {P::kMFlutW, m.mFlutW},
            {P::kMTwinkle, m.mTwinkle},
            {P::kMQuant, m.mQuant},
            {P::kOutputSize, static_cast<float>(output_.width), static_cast<float>(output_.height)},
            {P::kTilePixels, static_cast<float>(kDebrisCullTilePixels)}});
}

// In: the effect target, the atlas and the state just written (current after
// the flip), the tile list. Out: the host's framebuffer, inside the host
// viewport: first the effect picture alone everywhere, then the pieces over
// it where they or their shadows reach (the drawing program discards the
// other pixels).
void Debris::DebrisDrawPass(FrameDraw& draw, const DebrisMaterial& m, float aspect) {
  const FrameValues& frame = draw.frame;
  const DebrisSet& written = Current();
  // Both programs find uv from the pixel's position in the host viewport.
  const Float2 origin{static_cast<float>(frame.host.x), static_cast<float>(frame.host.y)};
  const Float2 size{static_cast<float>(output_.width), static_cast<float>(output_.height)};
  DrawPass(draw.bindings, debrisPlain_, draw.quad, PassTarget::IntoHost(),
           {{DebrisPlainProgram::kFxTex, EffectTarget()->GetTexture()}},
           {{DebrisPlainProgram::kOutputOrigin, origin}, {DebrisPlainProgram::kOutputSize, size}});
  using P = DebrisDrawProgram;
  PreparePassDraw(draw.bindings, debrisDraw_, PassTarget::IntoHost(),
                  {{P::kFxTex, EffectTarget()->GetTexture()},
                   {P::kAtlasTex, written.atlas.GetTexture()},
                   {P::kS0Tex, written.stages[0].GetTexture()},
                   {P::kS1Tex, written.stages[1].GetTexture()},
                   {P::kS2Tex, written.stages[2].GetTexture()},
                   {P::kS3Tex, written.stages[3].GetTexture()},
                   {P::kTileTex, tiles_.GetTexture()}},
                  {{P::kAspect, aspect},
                   {P::kPtime, particleTime_},
                   {P::kLastDt, frame.step},
                   {P::kMLife, m.mLife},
                   {P::kMShape, static_cast<GLint>(m.mShape)},
                   {P::kMStretch, m.mStretch},
                   {P::kMExpand, m.mExpand},
                   {P::kMTwinkle, m.mTwinkle},
                   {P::kMAdditive, m.mAdditive},
                   {P::kMQuant, m.mQuant},
                   {P::kMFlutA, m.mFlutA},
                   {P::kMFlutW, m.mFlutW},
                   {P::kTileGrid, static_cast<float>(output_.width) / kDebrisCullTilePixels,
                    static_cast<float>(output_.height) / kDebrisCullTilePixels},
                   {P::kOutputOrigin, origin},
                   {P::kOutputSize, size},
                   {P::kTilePixels, static_cast<float>(kDebrisCullTilePixels)}});
  // Two triangles per screen tile; the vertex program collapses the tiles that list nothing.
  const PixelSize grid = DebrisCullGrid(output_);
  draw.bindings.VertexArray(tileGeometry_);
  glDrawArrays(GL_TRIANGLES, 0, 6 * grid.width * grid.height);
}

}  // namespace kivfx
