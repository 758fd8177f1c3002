#include "framework/Debris.h"

#include "ffgl/DebugLabels.h"
#include "ffgl/ScopedBindings.h"
#include "framework/RenderTargets.h"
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
  created = created && stageOutputs.Create(stages);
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

bool Debris::Prepare(PixelSize render, PixelSize output) {
  const int width = render.width, height = render.height;
  if (width <= 0 || height <= 0 || output.width <= 0 || output.height <= 0) return false;
  if (!ProgramsReady()) {
    if (failed_) return false;
    if (!CompilePrograms()) {
      ReleasePrograms();
      failed_ = true;  // no retry until the GL release
      return false;
    }
  }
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
  if (!debrisSim_.CompileProgram(kQuadVS, texts_.debrisSim) ||
      !debrisDraw_.CompileProgram(kDebrisTilesVS, texts_.debrisDraw) ||
      !debrisAtlas_.CompileProgram(kQuadVS, texts_.debrisAtlas) ||
      !debrisCull_.CompileProgram(kQuadVS, texts_.debrisCull) ||
      !debrisPlain_.CompileProgram(kQuadVS, texts_.debrisPlain))
    return false;
  debrisSim_.Label("debris_sim");
  debrisDraw_.Label("debris_draw");
  debrisAtlas_.Label("debris_atlas");
  debrisCull_.Label("debris_cull");
  debrisPlain_.Label("debris_plain");
  return true;
}

void Debris::ReleasePrograms() {
  debrisSim_.ReleaseProgram();
  debrisDraw_.ReleaseProgram();
  debrisAtlas_.ReleaseProgram();
  debrisCull_.ReleaseProgram();
  debrisPlain_.ReleaseProgram();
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
  failed_ = false;
}

void Debris::Render(const ffglex::FFGLScreenQuad& quad, const DebrisFrame& frame) {
  // Only after a successful Prepare in the same frame; anything else draws nothing.
  const PixelSize output = {frame.host.viewport.width, frame.host.viewport.height};
  if (!ProgramsReady() || EffectTarget() == nullptr || !Current().Exists() || !Next().Exists() || !tiles_.Exists() ||
      tileGeometry_ == 0 || output != output_)
    return;
  const float aspect = DebrisAspect(size_.width, size_.height);
  particleTime_ = AdvanceParticleTime(particleTime_, frame.dt);
  ++frameCounter_;
  const float seed = DebrisSeed(frameCounter_);
  const DebrisMaterial& material = kDebrisMaterials[DebrisMaterialRow(frame.materialOption, frame.autoMaterial)];

  DebrisSimPass(quad, frame, material, aspect, seed);
  DebrisAtlasPass(quad, frame.host, aspect);
  setIndex_ = 1 - setIndex_;  // the state and atlas just written are current
  DebrisCullPass(quad, frame, material, aspect);
  DebrisDrawPass(quad, frame, material, aspect);
}

// In: the effect target, the current set, the physics, mask and motion fields.
// Out: the next set's four stages, in one draw.
void Debris::DebrisSimPass(const ffglex::FFGLScreenQuad& quad, const DebrisFrame& frame, const DebrisMaterial& m,
                           float aspect, float seed) {
  const DebrisSet& current = Current();
  const FourTargetFramebuffer& next = Next().stageOutputs;
  // PassOutput::Into has no four-target form yet: the same fields by hand.
  PassOutput output;
  output.bindsFramebuffer = true;
  output.framebuffer = next.GetGLID();
  output.viewport = {0, 0, next.GetWidth(), next.GetHeight()};
  output.restore = frame.host;
  const bool useMotion = frame.motionField != 0;
  DrawPass(debrisSim_, quad, output,
           {{"fxTex", 0, EffectTarget()->GetTexture()},
            {"s0Tex", 1, current.stages[0].GetTexture()},
            {"s1Tex", 2, current.stages[1].GetTexture()},
            {"s2Tex", 3, current.stages[2].GetTexture()},
            {"physTex", 4, frame.physField},
            {"fieldTex", 5, frame.maskField},
            {"motionTex", 6, useMotion ? frame.motionField : frame.maskField},
            {"s3Tex", 7, current.stages[3].GetTexture()}},
           {{"useMotion", useMotion ? 1.0f : 0.0f},
            {"dt", frame.dt},
            {"amount", frame.amount},
            {"inertia", frame.inertia},
            {"seed", seed},
            {"aspect", aspect},
            {"mG", m.mG},
            {"mTau", m.mTau},
            {"mInherit", m.mInherit},
            {"mPop", m.mPop},
            {"mSpin", m.mSpin},
            {"mLife", m.mLife},
            {"mSizeMin", m.mSizeMin},
            {"mSizeMax", m.mSizeMax},
            {"mSpawn", m.mSpawn},
            {"mDrip", m.mDrip},
            {"mTurb", m.mTurb},
            {"mSizeBy", m.mSizeBy},
            {"mRest", m.mRest},
            {"mFric", m.mFric},
            {"mCollide", m.mCollide * frame.collide},
            {"mFloor", frame.ground}});
}

// In: the effect target, the current atlas, the next set's stages 0 and 2.
// Out: the next atlas; only the tiles of pieces spawned now read the picture.
void Debris::DebrisAtlasPass(const ffglex::FFGLScreenQuad& quad, const HostBindings& host, float aspect) {
  DrawPass(debrisAtlas_, quad, PassOutput::Into(Next().atlas, host),
           {{"fxTex", 0, EffectTarget()->GetTexture()},
            {"prevAtlas", 1, Current().atlas.GetTexture()},
            {"s0Tex", 2, Next().stages[0].GetTexture()},
            {"s2Tex", 3, Next().stages[2].GetTexture()}},
           {{"aspect", aspect}});
}

// In: the state just written (current after the flip). Out: the tile list,
// one texel per screen tile of the host viewport.
void Debris::DebrisCullPass(const ffglex::FFGLScreenQuad& quad, const DebrisFrame& frame, const DebrisMaterial& m,
                            float aspect) {
  const DebrisSet& written = Current();
  debrisCull_.Set("mShape", static_cast<GLint>(m.mShape));  // an int, which DrawPass's values are not
  DrawPass(debrisCull_, quad, PassOutput::Into(tiles_, frame.host),
           {{"s0Tex", 0, written.stages[0].GetTexture()},
            {"s1Tex", 1, written.stages[1].GetTexture()},
            {"s2Tex", 2, written.stages[2].GetTexture()},
            {"s3Tex", 3, written.stages[3].GetTexture()}},
           {{"aspect", aspect},
            {"lastDt", frame.dt},
            {"mStretch", m.mStretch},
            {"mExpand", m.mExpand},
            {"mFlutA", m.mFlutA},
            {"mFlutW", m.mFlutW},
            {"mTwinkle", m.mTwinkle},
            {"mQuant", m.mQuant},
            {"outputSize", static_cast<float>(output_.width), static_cast<float>(output_.height)},
            {"tilePixels", static_cast<float>(kDebrisCullTilePixels)}});
}

// In: the effect target, the atlas and the state just written (current after
// the flip), the tile list. Out: the framebuffer bound now, inside the host
// viewport: first the effect picture alone everywhere, then the pieces over
// it where they or their shadows reach (the drawing program discards the
// other pixels).
void Debris::DebrisDrawPass(const ffglex::FFGLScreenQuad& quad, const DebrisFrame& frame, const DebrisMaterial& m,
                            float aspect) {
  const DebrisSet& written = Current();
  // Both programs find uv from the pixel's position in the host viewport.
  const PassValue origin{"outputOrigin", static_cast<float>(frame.host.viewport.x),
                         static_cast<float>(frame.host.viewport.y)};
  const PassValue size{"outputSize", static_cast<float>(output_.width), static_cast<float>(output_.height)};
  DrawPass(debrisPlain_, quad, PassOutput::IntoHost(frame.host), {{"fxTex", 0, EffectTarget()->GetTexture()}},
           {origin, size});
  ffglex::ScopedViewport viewport(frame.host.viewport, frame.host.viewport);
  ffglex::ScopedShaderBinding program(debrisDraw_.GetGLID());
  ScopedPassInputs inputs(debrisDraw_);
  inputs.Bind("fxTex", 0, EffectTarget()->GetTexture());
  inputs.Bind("atlasTex", 1, written.atlas.GetTexture());
  inputs.Bind("s0Tex", 2, written.stages[0].GetTexture());
  inputs.Bind("s1Tex", 3, written.stages[1].GetTexture());
  inputs.Bind("s2Tex", 4, written.stages[2].GetTexture());
  inputs.Bind("s3Tex", 5, written.stages[3].GetTexture());
  inputs.Bind("tileTex", 6, tiles_.GetTexture());
  for (const PassValue& value :
       {PassValue{"aspect", aspect}, PassValue{"ptime", particleTime_}, PassValue{"lastDt", frame.dt},
        PassValue{"mLife", m.mLife}, PassValue{"mStretch", m.mStretch}, PassValue{"mExpand", m.mExpand},
        PassValue{"mTwinkle", m.mTwinkle}, PassValue{"mAdditive", m.mAdditive}, PassValue{"mQuant", m.mQuant},
        PassValue{"mFlutA", m.mFlutA}, PassValue{"mFlutW", m.mFlutW},
        PassValue{"tileGrid", static_cast<float>(output_.width) / kDebrisCullTilePixels,
                  static_cast<float>(output_.height) / kDebrisCullTilePixels},
        origin, size, PassValue{"tilePixels", static_cast<float>(kDebrisCullTilePixels)}})
    value.SetOn(debrisDraw_);
  debrisDraw_.Set("mShape", static_cast<GLint>(m.mShape));
  // Two triangles per screen tile; the vertex program collapses the tiles that list nothing.
  const PixelSize grid = DebrisCullGrid(output_);
  ffglex::ScopedVAOBinding geometry(tileGeometry_);
  glDrawArrays(GL_TRIANGLES, 0, 6 * grid.width * grid.height);
}

}  // namespace kivfx
