// A host that calls the built plug-in's plugMain directly: its own framebuffer,
// viewport and input texture, the instances it made, and the strict default
// state check after instantiate, every frame and de-instantiate. Needs a
// current GL context for its whole life; Release() before the context goes.
#pragma once
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/DefaultState.h"
#include "GLProbe.h"
#include "GLTest.h"
#include "LoadedPlugin.h"

namespace kivtest {

inline const LoadedPlugin& BuiltPlugin() {
  static LoadedPlugin plugin(BuildPath("KIV_PLUGIN"));
  return plugin;
}

class RawHost {
 public:
  RawHost(uint32_t width, uint32_t height) : width_(width), height_(height) {
    target_ = std::make_unique<ProbeTarget>(width, height, GL_RGBA8);
    std::vector<float> pixels(static_cast<size_t>(width) * height * 4, 0.5f);
    input_ = std::make_unique<ProbeTexture>(width, height, pixels, GL_RGBA8);
    inputRecord = {width, height, width, height, input_->id()};
    bindings.drawFramebuffer = bindings.readFramebuffer = target_->framebuffer();
    bindings.viewport[2] = static_cast<int>(width);
    bindings.viewport[3] = static_cast<int>(height);
    ffglhost::ApplyDefaultState(bindings);
  }
  ~RawHost() { Release(); }
  RawHost(const RawHost&) = delete;
  RawHost& operator=(const RawHost&) = delete;

  // De-instantiates what is left and frees the host's own GL objects.
  void Release() {
    for (FFInstanceID instance : instances_) plugin.CallValue(ffgl::kDeInstantiateGL, 0, instance);
    instances_.clear();
    if (!target_) return;
    ffglhost::ApplyDefaultState({});
    input_.reset();
    target_.reset();
  }

  FFInstanceID Instantiate() {
    FFGLViewportStruct viewport{0, 0, width_, height_};
    FFMixed result = plugin.Call(ffgl::kInstantiateGL, ffglhost::MixedPointer(&viewport));
    EXPECT_EQ(ffglhost::CheckDefaultState(bindings), "") << "after instantiate";
    if (result.UIntValue == ffgl::kFailure) return nullptr;
    Adopt(result.PointerValue);
    return result.PointerValue;
  }
  uint32_t DeInstantiate(FFInstanceID instance) {
    Forget(instance);
    const uint32_t result = plugin.CallValue(ffgl::kDeInstantiateGL, 0, instance);
    EXPECT_EQ(ffglhost::CheckDefaultState(bindings), "") << "after de-instantiate";
    return result;
  }
  // Instances made or destroyed by calls the test sends itself.
  void Adopt(FFInstanceID instance) { instances_.push_back(instance); }
  void Forget(FFInstanceID instance) {
    instances_.erase(std::remove(instances_.begin(), instances_.end(), instance), instances_.end());
  }

  uint32_t Frame(FFInstanceID instance, ProcessOpenGLStruct* frame) {
    const uint32_t result = plugin.CallRecord(ffgl::kProcessOpenGL, frame, instance);
    EXPECT_EQ(ffglhost::CheckDefaultState(bindings), "") << "after a frame";
    return result;
  }
  // A frame of the host's own input into the host's framebuffer.
  uint32_t Frame(FFInstanceID instance) {
    FFGLTextureStruct* inputs[] = {&inputRecord};
    ProcessOpenGLStruct frame{1, inputs, framebuffer()};
    return Frame(instance, &frame);
  }
  uint32_t Set(FFInstanceID instance, uint32_t index, float value) {
    SetParameterStruct set{index, ffglhost::MixedValue(ffglhost::BitsFromFloat(value))};
    return plugin.CallRecord(ffgl::kSetParameter, &set, instance);
  }
  float Get(FFInstanceID instance, uint32_t index) {
    return ffglhost::FloatFromBits(plugin.CallValue(ffgl::kGetParameter, index, instance));
  }

  void ClearHost(float value) {
    glClearColor(value, value, value, value);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
  }
  // Empty while every texel of the host's framebuffer still holds the clear
  // value; otherwise names the first that does not.
  std::string HostPictureChange(float cleared) {
    const std::vector<float> texels = target_->read();
    ffglhost::ApplyDefaultState(bindings);  // reading back moved the host's bindings
    for (size_t i = 0; i < texels.size(); ++i)
      if (std::abs(texels[i] - cleared) > 0.01f)
        return "texel " + std::to_string(i / 4) + " channel " + std::to_string(i % 4) + " is " +
               std::to_string(texels[i]);
    return "";
  }

  GLuint framebuffer() const { return target_->framebuffer(); }
  const ProbeTarget& target() const { return *target_; }

  const LoadedPlugin& plugin = BuiltPlugin();
  FFGLTextureStruct inputRecord{};
  ffglhost::HostBindings bindings;

 private:
  uint32_t width_, height_;
  std::unique_ptr<ProbeTarget> target_;
  std::unique_ptr<ProbeTexture> input_;
  std::vector<FFInstanceID> instances_;
};

}  // namespace kivtest
