#include "framework/ScaledOutput.h"

#include "framework/passes/PassTexts.h"

namespace kivfx {

bool ScaledOutput::PrepareCopyProgram() {
  if (!copyProgram_.IsReady() && !copyFailed_) {
    if (copyProgram_.CompileProgram(kQuadVS, kCopyFS)) {
      copyProgram_.Label("copy");
    } else {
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
void ScaledOutput::Render(const ffglex::FFGLScreenQuad& quad, const HostBindings& host) {
  DrawPass(copyProgram_, quad, PassOutput::IntoHost(host), {{"src", 0, slot_.Target()->GetTexture()}}, {});
}

void ScaledOutput::Release() {
  TargetPool::Shared().Release(slot_);
  size_ = {};
  copyFailed_ = false;
}

}  // namespace kivfx
