#include "framework/passes/output/ScaledOutput.h"

namespace kivfx {

void ScaledOutput::Prepare(FramePreparation& preparation) {
  const FrameValues& frame = preparation.frame;
  if (!frame.passes.Runs(Pass::MainScaled)) {
    // Scaling wanted, but switched off: drawn at full size instead.
    if (DrawsOffscreen(frame.renderScale) && !frame.passes.Runs(Pass::MainDebris)) size_ = {};
    return;
  }
  if (!Compile()) {
    preparation.switches.OffUntilRelease(Feature::ScaledOutput);
    size_ = {};
    return;
  }
  const PixelSize render = frame.Size(SizeRule::Render);
  if (!TargetPool::Shared().Acquire(slot_, render.width, render.height)) {
    preparation.switches.OffForFrame(Feature::ScaledOutput);
    size_ = {};
    return;
  }
  size_ = render;
  const ffglex::FFGLFBO& target = *slot_.Target();
  preparation.textures.Publish(Texture::ScaleTarget, {target.GetTexture(), target.GetGLID(), render});
}

// In: the scale target. Out: the host's framebuffer inside the host viewport;
// the texture's linear filter does the up-scaling.
void ScaledOutput::Draw(PassGroup, FrameDraw& draw) {
  if (!draw.frame.passes.Runs(Pass::Blit)) return;
  DrawPass(draw.bindings, copyProgram_, draw.quad, PassTarget::IntoHost(),
           {{CopyProgram::kSrc, draw.textures[Texture::ScaleTarget].texture}}, {});
}

void ScaledOutput::Release() {
  copyProgram_.Release();
  TargetPool::Shared().Release(slot_);
  size_ = {};
}

}  // namespace kivfx
