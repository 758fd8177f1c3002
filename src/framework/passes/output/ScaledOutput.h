// Pass group "blit" and the target it reads: below full render scale the main
// pass draws into a pooled scale target at the render size, and the blit pass
// draws it up to the host viewport (the texture's linear filter scales). The
// group owns its `copy` program, the pool slot and its stored size. Like every
// GL holder here its destructor makes no GL call: Release() frees the program
// and gives the slot back in the GL release.
//
// Passes: Pass::Blit. Publishes Texture::ScaleTarget, which the main pass
// draws into.
#pragma once
#include "ffgl/FFGLFBO.h"
#include "ffgl/FFGLScreenQuad.h"
#include "ffgl/FFGLShader.h"
#include "framework/core/FrameMath.h"
#include "framework/gl/PassDraw.h"
#include "framework/gl/TargetPool.h"
#include "framework/passes/FrameGroup.h"
#include "framework/passes/output/OutputPrograms.h"

namespace kivfx {

class ScaledOutput final : public FrameGroup {
 public:
  // GL initialisation: the copy program. False: no scaled drawing until the
  // GL release.
  bool Compile() { return copyProgram_.IsReady() || copyProgram_.Compile(); }
  // When the list has the scaled main pass: the scale target at the render
  // size, from the pool. When it cannot be had the main pass draws at full
  // size this frame. The stored size is 0 x 0 whenever the frame wanted to
  // scale and does not.
  void Prepare(FramePreparation& preparation) override;
  // The blit pass: the scale target into the host's framebuffer inside the
  // host viewport.
  void Draw(PassGroup label, FrameDraw& draw) override;
  // GL release: the program goes, the slot goes back to the pool, the stored
  // size starts over.
  void Release() override;

  // The scale target, or null while the slot is empty.
  const ffglex::FFGLFBO* Target() const { return slot_.Target(); }
  const TargetPool::Slot& Slot() const { return slot_; }
  // At the last acquisition; 0 x 0 when the scaled case failed.
  PixelSize Size() const { return size_; }

 private:
  PassProgram<CopyProgram> copyProgram_;
  TargetPool::Slot slot_;
  PixelSize size_;
};

}  // namespace kivfx
