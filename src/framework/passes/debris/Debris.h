// Debris: up to 96 pieces that break off the outline of the moving body, each
// with a snapshot of the effect picture, simulated and drawn on the GPU. The
// state never comes back to the CPU: it lives in two sets of 96 x 1 float
// textures (one texel per piece, four stages) and a 384 x 256 atlas, the
// current set and the one the next frame is written into. Before drawing, a
// culling pass lists per screen tile of the output the pieces that can touch
// it, so that each output pixel reads those pieces only; the drawing first
// fills the output with the effect picture alone, then runs the drawing
// program only over the tiles that list a piece (two triangles per tile, the
// empty ones collapsed by the vertex program) and, inside them, keeps only
// the pixels the pieces or their floor shadows reach.
//
// A pass group of the frame pipeline ("debris"). Like every GL holder here
// its destructor makes no GL call: Release() frees the programs, the eleven
// targets, the two framebuffers the simulation draws into, the tile
// geometry's vertex array and the pool slot in the GL release, while the
// context is still current.
//
// Passes: Pass::DebrisSimulation to Pass::DebrisDrawing. Publishes
// Texture::EffectTarget, which the main pass draws into; reads the mask,
// motion and physics fields by their handles.
#pragma once
#include <GL/glew.h>

#include <cstdint>

#include "ffgl/FFGLFBO.h"
#include "ffgl/FFGLScreenQuad.h"
#include "ffgl/FFGLShader.h"
#include "framework/core/FXConfig.h"
#include "framework/core/FrameMath.h"
#include "framework/gl/MultiTargetFramebuffer.h"
#include "framework/gl/PassDraw.h"
#include "framework/gl/TargetPool.h"
#include "framework/passes/FrameGroup.h"
#include "framework/passes/debris/DebrisMaterials.h"
#include "framework/passes/debris/DebrisPrograms.h"

namespace kivfx {

// The fragment texts of the five debris programs (tests swap one for a text
// that does not compile).
struct DebrisProgramTexts {
  const char* debrisSim;
  const char* debrisDraw;
  const char* debrisAtlas;
  const char* debrisCull;
  const char* debrisPlain;
  // kDebrisSimFS, kDebrisDrawFS, kDebrisAtlasFS, kDebrisCullFS, kDebrisPlainFS
  static DebrisProgramTexts Built();
};

// One set: the four state stages of every piece and their atlas.
struct DebrisSet {
  ffglex::FFGLFBO stages[kDebrisStages];  // 96 x 1, GL_RGBA32F
  MultiTargetFramebuffer stageOutputs;     // the four stages at once: what the simulation draws into
  ffglex::FFGLFBO atlas;                  // 384 x 256, GL_RGBA8

  bool Exists() const;
  // All anew; on failure nothing is left.
  bool Create();
  void Clear() const;
  void Release();
};

class Debris final : public FrameGroup {
 public:
  // The effect's configuration (fixed once it is constructed) gives the row
  // of the "Auto" material.
  explicit Debris(const FXConfig& config) : texts_(DebrisProgramTexts::Built()), config_(config) {}

  // When the list has the debris case: the programs (compiled on first
  // need), the effect target at the render size, both sets and the tile list
  // for the host viewport the drawing pass fills. A program that does not
  // compile switches debris off until the GL release; targets that cannot be
  // made switch it off for the frame and are tried again on the next. A new
  // size re-makes only the effect target or the tile list: the pieces and
  // their atlas stay where they are.
  void Prepare(FramePreparation& preparation) override;
  // After the effect pass drew into the effect target: the simulation (one
  // draw into the four stages) and atlas passes into the next set, the flip,
  // the culling pass, then the drawing pass into the host's framebuffer,
  // inside the host viewport. Every binding goes through the frame's record.
  void Draw(PassGroup label, FrameDraw& draw) override;
  // GL release: programs, targets, the vertex array and the pool slot go;
  // the stored size starts over. The set index, particle time and frame
  // counter stay.
  void Release() override;

  void UseProgramTexts(const DebrisProgramTexts& texts) { texts_ = texts; }

  // Read-only views, for the pipeline, tests and diagnostics.
  const ffglex::FFGLFBO* EffectTarget() const { return slot_.Target(); }
  const TargetPool::Slot& Slot() const { return slot_; }
  int SetIndex() const { return setIndex_; }
  const DebrisSet& Current() const { return sets_[setIndex_]; }
  const DebrisSet& Next() const { return sets_[1 - setIndex_]; }
  PixelSize StoredSize() const { return size_; }
  const ffglex::FFGLFBO& Tiles() const { return tiles_; }
  GLuint TileGeometry() const { return tileGeometry_; }
  float ParticleTime() const { return particleTime_; }
  uint32_t FrameCounter() const { return frameCounter_; }
  bool ProgramsReady() const {
    return debrisSim_.IsReady() && debrisDraw_.IsReady() && debrisAtlas_.IsReady() && debrisCull_.IsReady() &&
           debrisPlain_.IsReady();
  }

 private:
  bool CompilePrograms();
  void ReleasePrograms();
  // False: the frame goes without debris (the programs are made already).
  bool PrepareTargets(PixelSize render, PixelSize output);
  void DebrisSimPass(FrameDraw& draw, const DebrisMaterial& material, float aspect, float seed);
  void DebrisAtlasPass(FrameDraw& draw, float aspect);
  void DebrisCullPass(FrameDraw& draw, const DebrisMaterial& material, float aspect);
  void DebrisDrawPass(FrameDraw& draw, const DebrisMaterial& material, float aspect);

  DebrisProgramTexts texts_;
  const FXConfig& config_;
  PassProgram<DebrisSimProgram> debrisSim_;
  PassProgram<DebrisDrawProgram> debrisDraw_;
  PassProgram<DebrisAtlasProgram> debrisAtlas_;
  PassProgram<DebrisCullProgram> debrisCull_;
  PassProgram<DebrisPlainProgram> debrisPlain_;

  TargetPool::Slot slot_;  // the effect target, at the render size
  DebrisSet sets_[2];
  int setIndex_ = 0;       // the current set
  PixelSize size_;         // of the effect target at the last successful Prepare
  ffglex::FFGLFBO tiles_;  // the culling pass's output: the pieces listed per screen tile (RGBA32F)
  // A vertex array with no attributes: the drawing pass's tile triangles are
  // made from their vertex numbers alone, but GL core wants one bound.
  GLuint tileGeometry_ = 0;
  PixelSize output_;  // the output the tile list covers
  float particleTime_ = 0.0f;
  uint32_t frameCounter_ = 0;
};

}  // namespace kivfx
