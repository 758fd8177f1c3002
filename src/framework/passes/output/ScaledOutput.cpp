#include "framework/passes/output/ScaledOutput.h"

namespace kivfx {

bool ScaledOutput::PrepareCopyProgram() {
  if (!copyProgram_.IsReady() && !copyFailed_) {
    if (!copyProgram_.Compile()) {
      copyFailed_ = true;  // no scaled drawing until the GL release
    }
  }
  return copyProgram_.IsReady();
}

bool ScaledOutput::Prepare(PixelSize renderSize) {
  if (PrepareCopyProgram() && TargetPool::Shared().Acquire(slot_, renderSize.width, renderSize.height)) {
    size_ = renderSize;
    return true;
  }
  size_ = {};  // drawn at full size instead
  return false;
}

// In: the scale target. Out: the host's framebuffer inside the host viewport;
// the texture's linear filter does the up-scaling.
void ScaledOutput::Render(FrameBindings& bindings, const ffglex::FFGLScreenQuad& quad) {
  DrawPass(bindings, copyProgram_, quad, PassTarget::IntoHost(), {{CopyProgram::kSrc, slot_.Target()->GetTexture()}},
           {});
}

void ScaledOutput::Release() {
  copyProgram_.Release();
  TargetPool::Shared().Release(slot_);
  size_ = {};
  copyFailed_ = false;
}

}  // namespace kivfx
