// The full-screen quad every pass draws: one vertex array with six vertices
// (two triangles) over clip space -1..1. Attribute 0 is the position
// (x, y, 0; w defaults to 1), attribute 1 the texture coordinate 0..1 with
// (0, 0) at the bottom-left corner.
#pragma once
#include <GL/glew.h>

namespace ffglex {

class FFGLScreenQuad {
 public:
  FFGLScreenQuad() = default;
  // Makes no GL call: the host may destroy an instance with no context
  // current. Release() is the GL end of life.
  ~FFGLScreenQuad() = default;
  FFGLScreenQuad(const FFGLScreenQuad&) = delete;
  FFGLScreenQuad& operator=(const FFGLScreenQuad&) = delete;
  FFGLScreenQuad(FFGLScreenQuad&& other) noexcept;
  // Releases this quad's objects first (a GL call, context current).
  FFGLScreenQuad& operator=(FFGLScreenQuad&& other) noexcept;

  // Creates the vertex array and buffer; false (nothing left allocated) when
  // GL cannot, or when the quad already exists.
  bool Initialise();
  // Draws the six vertices with whatever program is bound; leaves no vertex
  // array bound.
  void Draw() const;
  void Release();
  bool IsReady() const { return vertexArray_ != 0; }
  // For a caller that binds the vertex array once for several draws of six vertices.
  GLuint GetVertexArray() const { return vertexArray_; }

 private:
  GLuint vertexArray_ = 0;
  GLuint vertexBuffer_ = 0;
};

}  // namespace ffglex
