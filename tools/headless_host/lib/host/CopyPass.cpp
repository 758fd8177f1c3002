#include "host/CopyPass.h"

namespace ffglhost {

namespace {

// The host tool is built apart from the plug-in's embedded shader texts; its
// one tiny program stays here.
const char* const kCopyVS = R"(#version 410 core
uniform vec2 maxUV;
layout(location = 0) in vec4 vPosition;
layout(location = 1) in vec2 vUV;
out vec2 uv;
void main() { gl_Position = vPosition; uv = vUV * maxUV; }
)";

const char* const kCopyFS = R"(#version 410 core
uniform sampler2D inputTexture;
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = texture(inputTexture, uv); }
)";

// Two triangles over clip space: x, y, z, w, then u, v from 0 to 1.
const float kQuad[] = {
    -1, -1, 0, 1, 0, 0,  1, -1, 0, 1, 1, 0,  1, 1, 0, 1, 1, 1,
    -1, -1, 0, 1, 0, 0,  1, 1,  0, 1, 1, 1,  -1, 1, 0, 1, 0, 1,
};

}  // namespace

CopyPass::CopyPass() : program_(kCopyVS, kCopyFS) {
  ScopedVertexArray vertexArray(quad_.id());
  ScopedBufferBinding buffer(GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING, vertices_.id());
  glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
}

void CopyPass::Draw(const InputTexture& input, const HostTarget& target) const {
  ScopedFramebufferBinding framebuffer(target.framebuffer());
  ScopedViewport viewport(0, 0, target.width(), target.height());
  ScopedProgram program(program_.id());
  RestoringTextureBinding texture(0, input.id());
  ScopedVertexArray vertexArray(quad_.id());
  glUniform1i(program_.uniform("inputTexture"), 0);
  glUniform2f(program_.uniform("maxUV"), float(input.width()) / float(input.hardwareWidth()),
              float(input.height()) / float(input.hardwareHeight()));
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

}  // namespace ffglhost
