// The frame pipeline's state: what lives from frame to frame in one instance
// (programs, targets, warm-up counters, flags) and the values every frame
// computes at its start.
#pragma once
#include <GL/glew.h>

#include <optional>

#include "ffgl/FFGLShader.h"
#include "framework/Debris.h"
#include "framework/EffectMemory.h"
#include "framework/FrameMath.h"
#include "framework/PassDraw.h"
#include "framework/RenderTargets.h"
#include "framework/TargetPool.h"
#include "host/FrameClock.h"

namespace kivfx {

// The eight pass groups, in the order every frame runs them.
enum class PassGroup : int { Stab, Fields, Hist, Pre, State, Main, Blit, Debris };
constexpr int kPassGroupCount = 8;
// "stab", "fields", "hist", "pre", "state", "main", "blit", "debris".
const char* PassGroupLabel(PassGroup group);

// Where the main pass draws: straight into the host's framebuffer, into the
// pooled scale target (then the blit pass), or into the pooled effect target
// (then the debris passes).
enum class MainPassCase { Direct, Scaled, Debris };

// The framework's pass programs and the effect's pre and state programs.
struct FrameworkPrograms {
  ffglex::FFGLShader mask;
  ffglex::FFGLShader blur;
  ffglex::FFGLShader motion;
  ffglex::FFGLShader physDiff;
  ffglex::FFGLShader phys;
  ffglex::FFGLShader stab;
  ffglex::FFGLShader fieldStab;
  ffglex::FFGLShader inertia;
  ffglex::FFGLShader reveal;  // with motion reveal; a failure switches reveal off
  ffglex::FFGLShader copy;    // scaled drawing; a failure draws at full size
  ffglex::FFGLShader echoCopy;  // only with an echo history
  ffglex::FFGLShader pre;
  ffglex::FFGLShader state;
  // Lean variants of the effect's main program (kivfx::MainVariant); a
  // variant that failed to compile leaves the full program drawing.
  ffglex::FFGLShader leanTaps;
  ffglex::FFGLShader leanField;  // only with the generic inertia

  void ReleaseAll();
};

// One counter per history that needs a valid previous frame.
struct WarmUps {
  WarmUpCounter stabilisation;
  WarmUpCounter reveal;
  WarmUpCounter field;
  WarmUpCounter motion;
  WarmUpCounter physics;
};

// Computed at the start of every frame; nothing of it carries into the next.
struct FrameValues {
  Float2 maxUV;
  PixelSize fieldSize;
  Float2 fieldTexel;
  Viewport host;  // the viewport current on entry
  ffglex::FramebufferBindings hostFramebuffers;  // the draw and read framebuffers bound on entry
  float renderScale = 1.0f;
  PixelSize renderSize;
  bool bigOutput = false;
  PixelSize stabilisedInputSize;
  std::optional<float> scope;
  float maskMode = 0.0f;
  float lumaKey = 0.0f;
  std::optional<float> edgeSmooth;
  float retention = 0.0f;  // with the previous frame's step
  bool revealDue = false;
  float inertia = 0.0f;         // Inertia within its range (InertiaAmount): for every pass and program
  bool inertiaLowPass = false;  // big output and Inertia > 0
  // Motion_Sens and Motion_Decay as the motion field and reveal passes use
  // them (decays with the previous frame's step, like retention).
  float motionSens = 0.0f;
  float motionFieldDecay = 0.0f;
  float revealThreshold = 0.0f;
  float revealDecay = 0.0f;
  std::optional<float> debris;  // absent when the effect has no Debris parameter
  int material = 0;             // the Material option, 0 "None", 1 "Auto", then the rows
  float collide = 1.0f;         // Collide, 1 when missing
  float ground = 1.0f;          // Ground, 1 when missing
  MainVariant mainVariant = MainVariant::Full;  // the main program that draws this frame's picture
  float echoInterval = 0.0f;    // seconds between echo captures (Delay)
  double hostTime = 0.0;        // the host clock at this frame
  float barPhase = 0.0f;        // the host's bar phase at this frame
  // What every pass restores: read once per frame, no query per pass.
  HostBindings Host() const { return {hostFramebuffers, host}; }
  // The host's input; the newest stabilised picture once the input
  // stabilisation has run.
  GLuint currentInput = 0;
};

// Which passes the last frame ran.
struct FrameReport {
  bool stabilisation = false;
  bool reveal = false;
  bool motionField = false;
  bool inertiaLowPass = false;
  int echoCaptures = 0;  // echo slots drawn
  bool prePass = false;
  int stateDraws = 0;
  MainPassCase mainCase = MainPassCase::Direct;
  MainVariant mainProgram = MainVariant::Full;  // which main program drew
};

struct PipelineState {
  // The pipeline's clocks; the state step lives with the effect memory.
  FrameStep frameStep;
  BeatCounter beatCounter;
  FieldTargets fields;
  StabTargets stab;
  WarmUps warmUps;
  StabActivity stabActivity;  // "stab" group and reveal activity of the previous frame
  TargetPool::Slot scaleSlot;
  Debris debris;  // its programs, state, atlases and the effect target
  PixelSize scaleSize;  // at the last acquisition; 0 x 0 when the scaled case failed
  bool revealFailed = false;
  bool copyFailed = false;
  EffectMemory memory;  // echo history, pre target, state pair
  FrameReport lastFrame;
};

}  // namespace kivfx
