// The benchmark's baseline: a plain full-screen copy of the input texture into
// the host framebuffer, the least work any effect must do at that size.
#pragma once
#include "host/GLObjects.h"
#include "host/HostTarget.h"
#include "host/InputTexture.h"

namespace ffglhost {

class CopyPass {
 public:
  // Compiles the copy program and builds the quad. Throws HostError.
  CopyPass();
  // Draws `input` (its picture part only) over the whole of `target`.
  void Draw(const InputTexture& input, const HostTarget& target) const;

 private:
  GLProgram program_;
  GLVertexArray quad_;
  GLBuffer vertices_;
};

}  // namespace ffglhost
