// The plug-in's own sampler object: linear filtering without mipmaps and
// clamp to edge, as every target of the passes is made. Bound where the
// host left a sampler object of its own, or where the host's input texture
// is filtered or wrapped otherwise, it makes the passes sample as they mean
// to without changing the host's objects.
#pragma once
#include <GL/glew.h>

namespace ffglex {

class FFGLSampler {
 public:
  FFGLSampler() = default;
  // Makes no GL call (see FFGLFBO); Release() frees the sampler.
  ~FFGLSampler() = default;
  FFGLSampler(const FFGLSampler&) = delete;
  FFGLSampler& operator=(const FFGLSampler&) = delete;

  // False when GL made no sampler; a sampler that exists stays.
  bool Create();
  void Release();
  bool Exists() const { return sampler_ != 0; }
  GLuint GetGLID() const { return sampler_; }

 private:
  GLuint sampler_ = 0;
};

}  // namespace ffglex
