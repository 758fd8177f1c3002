// Pass group "blit" and the target it reads: below full render scale the main
// pass draws into a pooled scale target at the render size, and the blit pass
// draws it up to the host viewport (the texture's linear filter scales). The
// group owns its `copy` program and the flag that it failed, the pool slot
// and its stored size. Like every GL holder here its destructor makes no GL
// call: Release() frees the program and gives the slot back in the GL release.
#pragma once
#include "ffgl/FFGLFBO.h"
#include "ffgl/FFGLScreenQuad.h"
#include "ffgl/FFGLShader.h"
#include "framework/core/FrameMath.h"
#include "framework/gl/PassDraw.h"
#include "framework/passes/output/OutputPrograms.h"
#include "framework/gl/TargetPool.h"

namespace kivfx {

class ScaledOutput {
 public:
  ScaledOutput() = default;
  ScaledOutput(const ScaledOutput&) = delete;
  ScaledOutput& operator=(const ScaledOutput&) = delete;

  // Compiles the copy program unless it is ready or failed before; a failure
  // switches scaled drawing off until Release(). False while it is not ready.
  bool PrepareCopyProgram();
  // Makes the scale target at `renderSize` ready. False: the main pass draws
  // at full size this frame (the stored size is then 0 x 0).
  bool Prepare(PixelSize renderSize);
  // The blit pass: the scale target into the host's framebuffer inside the
  // host viewport.
  void Render(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad);
  // GL release: the program goes, the slot goes back to the pool, the stored size and the
  // failed flag start over.
  void Release();

  // The scale target, or null while the slot is empty.
  const ffglex::FFGLFBO* Target() const { return slot_.Target(); }
  const TargetPool::Slot& Slot() const { return slot_; }
  // At the last acquisition; 0 x 0 when the scaled case failed.
  PixelSize Size() const { return size_; }
  bool CopyFailed() const { return copyFailed_; }

 private:
  PassProgram<CopyProgram> copyProgram_;  // a failure draws at full size
  TargetPool::Slot slot_;
  PixelSize size_;
  bool copyFailed_ = false;  // the copy program did not compile: no scaled drawing until Release()
};

}  // namespace kivfx
