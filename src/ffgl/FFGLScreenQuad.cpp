/*
 * Owns one vertex array and its buffer, which hold a fixed two-triangle quad. Initialise fills the
 * buffer and records the attribute layout in the vertex array, Draw binds that array and draws
 * from it, and Release deletes both names and sets them to zero. The move operations take over the
 * names and leave the source at zero, so the source no longer refers to them.
 */
#include "ffgl/FFGLScreenQuad.h"

#include <cstddef>
#include <utility>

#include "ffgl/ScopedBindings.h"

namespace ffglex {

namespace {

struct QuadVertex {
  GLfloat position[3];
  GLfloat uv[2];
};

// Two counter-clockwise triangles that share the diagonal from (-1, -1) to (1, 1). Each uv is
// (position + 1) / 2, so for example (-1, 1) maps to (0, 1).
constexpr QuadVertex kQuadVertices[6] = {
    {{-1, -1, 0}, {0, 0}}, {{1, -1, 0}, {1, 0}}, {{1, 1, 0}, {1, 1}},
    {{-1, -1, 0}, {0, 0}}, {{1, 1, 0}, {1, 1}},  {{-1, 1, 0}, {0, 1}},
};

}  // namespace

FFGLScreenQuad::FFGLScreenQuad(FFGLScreenQuad&& other) noexcept
    : vertexArray_(std::exchange(other.vertexArray_, 0)), vertexBuffer_(std::exchange(other.vertexBuffer_, 0)) {}

FFGLScreenQuad& FFGLScreenQuad::operator=(FFGLScreenQuad&& other) noexcept {
  if (this == &other) return *this;
  Release();
  vertexArray_ = std::exchange(other.vertexArray_, 0);
  vertexBuffer_ = std::exchange(other.vertexBuffer_, 0);
  return *this;
}

bool FFGLScreenQuad::Initialise() {
  if (IsReady()) return false;
  glGenVertexArrays(1, &vertexArray_);
  glGenBuffers(1, &vertexBuffer_);
  // If either name could not be generated, Release deletes whichever one was created, so a false
  // return leaves nothing allocated.
  if (vertexArray_ == 0 || vertexBuffer_ == 0) {
    Release();
    return false;
  }
  // The scoped bindings hold only for the setup below. Each attribute pointer is recorded in the
  // vertex array against the buffer that is bound when glVertexAttribPointer runs.
  ScopedVAOBinding vertexArray(vertexArray_);
  ScopedArrayBufferBinding buffer(vertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, sizeof kQuadVertices, kQuadVertices, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // The stride is sizeof(QuadVertex), five floats or 20 bytes. The position starts at offset 0 and
  // the uv at offset 12.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                        reinterpret_cast<const void*>(offsetof(QuadVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                        reinterpret_cast<const void*>(offsetof(QuadVertex, uv)));
  return true;
}

void FFGLScreenQuad::Draw() const {
  if (!IsReady()) return;
  ScopedVAOBinding vertexArray(vertexArray_);
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

// Names that are zero are skipped, so calling Release again, or on a quad never initialised, makes
// no GL call.
void FFGLScreenQuad::Release() {
  if (vertexArray_ != 0) glDeleteVertexArrays(1, &vertexArray_);
  if (vertexBuffer_ != 0) glDeleteBuffers(1, &vertexBuffer_);
  vertexArray_ = 0;
  vertexBuffer_ = 0;
}

}  // namespace ffglex
