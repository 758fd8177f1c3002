// Pass group "main": the effect's own program draws straight into the host's
// framebuffer, into the pooled scale target at the render size (then drawn up
// to the host viewport by the "blit" group, kivfx::ScaledOutput), or into the
// pooled effect target for the debris passes. The group owns the lean
// variants of the main program and the uniform tables of all three (the full
// program is the SDK's, compiled with the effect); it chooses the program
// that draws, binds its inputs and calls the effect's hooks around the draw.
// Like every GL holder here its destructor makes no GL call: Release() frees
// the lean programs in the GL release.
//
// Passes: Pass::MainDirect, Pass::MainScaled, Pass::MainDebris. Draws into
// the host's framebuffer or the target whose handle the list's case names
// (Texture::ScaleTarget, Texture::EffectTarget); reads the other groups'
// pictures by their handles.
#pragma once
#include <GL/glew.h>

#include "ffgl/FFGLFBO.h"
#include "ffgl/FFGLShader.h"
#include "framework/core/PipelineEffect.h"
#include "framework/gl/EffectUniformTable.h"
#include "framework/gl/RenderTargets.h"
#include "framework/passes/FrameGroup.h"

namespace kivfx {

class MainGroup final : public FrameGroup {
 public:
  explicit MainGroup(PipelineEffect& effect) : effect_(effect), config_(effect.Config()), quad_(effect.Quad()) {}

  // GL initialisation, after the SDK compiled the main program: its label and
  // its uniform table.
  void ResolveMainProgram();
  // The lean variants whose texts exist, compiled now so that no frame
  // compiles; a variant that fails leaves the full program drawing.
  void CompileLeanVariants(const EffectProgramTexts& texts);
  // Nothing to make: the targets it may draw into are the blit's and the
  // debris'.
  void Prepare(FramePreparation&) override {}
  // The main pass of the list's case: into the host's framebuffer, or into
  // the scale or effect target at the render size, cleared first. The
  // program that draws gets the SDK's uniforms, then the framework's (its
  // `resolution` wins; `Inertia`, within range, is the framework's alone),
  // its inputs, and the effect's hooks around one draw; no other main program
  // is bound or sent anything. The beat clock counts a new bar
  // (`FrameValues::beatClock`).
  void Draw(PassGroup label, FrameDraw& draw) override;
  // GL release: the lean programs go and every uniform table starts over.
  void Release() override;

 private:
  // A main program and the table of its uniforms.
  struct ChosenProgram {
    ffglex::FFGLShader* program = nullptr;
    EffectUniformTable* uniforms = nullptr;
  };
  // The full main program, or the lean variant that draws the same picture
  // for these parameters with less work per pixel.
  ChosenProgram Choose(const FrameValues& frame, FrameReport& report);
  void BindInputs(FrameDraw& draw, EffectUniformTable& program);

  PipelineEffect& effect_;
  const FXConfig& config_;              // the effect's, fixed once it is constructed
  const ffglex::FFGLScreenQuad& quad_;  // the effect's full-screen quad
  // Lean variants of the effect's main program (kivfx::MainVariant); a
  // variant that failed to compile leaves the full program drawing.
  ffglex::FFGLShader leanTaps_;
  ffglex::FFGLShader leanField_;  // only with the generic inertia
  // Located once after each program links.
  EffectUniformTable mainUniforms_;
  EffectUniformTable leanTapsUniforms_;
  EffectUniformTable leanFieldUniforms_;
};

}  // namespace kivfx
