/*
 * Lends location1's texture to location0's framebuffer as colour attachment 1 so that one draw
 * fills both, and takes it back on destruction.
 */
#include "ProbeTargetPair.h"

#include <gtest/gtest.h>

namespace passtest {

ProbeTargetPair::ProbeTargetPair(int width, int height, GLenum format0, GLenum format1)
    : location0(width, height, format0), location1(width, height, format1) {
  glBindFramebuffer(GL_FRAMEBUFFER, location0.framebuffer());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, location1.texture(), 0);
  const GLenum both[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
  glDrawBuffers(2, both);
  // An incomplete framebuffer records a test failure here, but construction still finishes.
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

ProbeTargetPair::~ProbeTargetPair() {
  glBindFramebuffer(GL_FRAMEBUFFER, location0.framebuffer());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, 0, 0);
  const GLenum first = GL_COLOR_ATTACHMENT0;
  // Going back to a single draw buffer lets location0 be drawn alone again.
  glDrawBuffers(1, &first);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace passtest
