// Render target helpers every group uses: making a target anew, clearing it,
// and the two-picture history PingPong. A target is an ffglex::FFGLFBO; since
// creating over a target that still exists fails, every creation here
// releases first. The targets themselves live with their groups
// (FieldTargets.h, StabGroup.h, EffectMemory.h, Debris.h).
#pragma once
#include <GL/glew.h>

#include <functional>

#include "ffgl/FFGLFBO.h"
#include "framework/core/FrameMath.h"

namespace kivfx {

// Releases the target, then creates it at `size` in `format`.
bool RecreateTarget(ffglex::FFGLFBO& target, PixelSize size, GLenum format);

// Fills the target with transparent black. The framebuffer bindings, the
// viewport and the clear colour are as they were afterwards.
void ClearTarget(const ffglex::FFGLFBO& target);
// Clears the framebuffer bound now to transparent black, keeping the clear colour.
void ClearBoundFramebuffer();

// A history of one picture. A pass reads Newest() and writes Next(), then
// Flip() makes the picture just written the newest.
class PingPong {
 public:
  const ffglex::FFGLFBO& Newest() const { return targets_[index_]; }
  const ffglex::FFGLFBO& Next() const { return targets_[1 - index_]; }
  void Flip() { index_ = 1 - index_; }
  int Index() const { return index_; }
  const ffglex::FFGLFBO& At(int i) const { return targets_[i & 1]; }

  bool Exists() const { return targets_[0].Exists() && targets_[1].Exists(); }
  // Both targets anew; on failure neither is left. The index stays.
  bool Recreate(PixelSize size, GLenum format);
  // The same, each target made by `create` (which releases it first).
  bool Recreate(PixelSize size, GLenum format,
                const std::function<bool(ffglex::FFGLFBO&, PixelSize, GLenum)>& create);
  void Clear() const;
  void Release();
  void Label(const char* label) const;

 private:
  ffglex::FFGLFBO targets_[2];
  int index_ = 0;
};

}  // namespace kivfx
