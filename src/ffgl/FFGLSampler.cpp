/*
 * Creates the sampler once with fixed linear, clamp-to-edge state. A second Create returns true
 * and leaves it as it is; Release deletes it and zeroes the name so Create can run again.
 */
#include "ffgl/FFGLSampler.h"

namespace ffglex {

bool FFGLSampler::Create() {
  if (sampler_ != 0) return true;
  glGenSamplers(1, &sampler_);
  if (sampler_ == 0) return false;
  glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  return true;
}

void FFGLSampler::Release() {
  if (sampler_ != 0) glDeleteSamplers(1, &sampler_);
  sampler_ = 0;
}

}  // namespace ffglex
