/*
 * Creates, checks and frees the field-size GL targets. Create runs CreateAll, and if any step
 * fails it releases everything so that size returns to 0 x 0; Ready requires a matching size and
 * every target the motion and inertia flags call for. maskOutput and the two physics outputs are
 * framebuffers that name other targets' textures, so every path drops them before those textures
 * are released or replaced. PhysicsPairs keeps both spring/physics pairs, their outputs and the
 * shared index.
 */
#include "framework/passes/field/FieldTargets.h"

namespace kivfx {

namespace {
constexpr GLenum kFieldFormat = GL_RGBA16F;
// 32-bit for the luma and the differences, against 16-bit for every other field target.
constexpr GLenum kMotionLumaFormat = GL_RGBA32F;
constexpr GLenum kPhysDiffFormat = GL_RGBA32F;
}  // namespace

bool PhysicsPairs::RecreateOutputs() {
  for (MultiTargetFramebuffer& output : outputs) output.Release();
  // The && short-circuits: if outputs[0] fails, outputs[1] is not attempted, and the release below
  // clears both.
  const bool created = outputs[0].Create(spring[0], physics[0]) && outputs[1].Create(spring[1], physics[1]);
  if (!created) {
    for (MultiTargetFramebuffer& output : outputs) output.Release();
  }
  return created;
}

bool PhysicsPairs::Exists() const {
  return spring[0].Exists() && spring[1].Exists() && physics[0].Exists() && physics[1].Exists() &&
         outputs[0].Exists() && outputs[1].Exists();
}

void PhysicsPairs::Release() {
  // The outputs first: they still name the targets' textures.
  for (MultiTargetFramebuffer& output : outputs) output.Release();
  for (int i = 0; i < 2; ++i) {
    spring[i].Release();
    physics[i].Release();
  }
}

bool FieldTargets::Ready(PixelSize wanted, bool motion, bool withInertia) const {
  // maskOutput, motionField and motionLuma count only when motion is true, and inertia only when
  // withInertia is true.
  return size == wanted && first.Exists() && second.Exists() && maskField.Exists() && physDiff.Exists() &&
         (!motion || (motionField.Exists() && motionLuma.Exists() && maskOutput.Exists())) && physics.Exists() &&
         (!withInertia || inertia.Exists());
}

bool FieldTargets::Create(PixelSize wanted, bool motion, bool withInertia) {
  if (CreateAll(wanted, motion, withInertia)) return true;
  Release();
  return false;
}

bool FieldTargets::CreateAll(PixelSize wanted, bool motion, bool withInertia) {
  maskOutput.Release();  // it names the textures about to be replaced
  if (!RecreateTarget(first, wanted, kFieldFormat) || !RecreateTarget(second, wanted, kFieldFormat) ||
      !maskField.Recreate(wanted, kFieldFormat) || !RecreateTarget(physDiff, wanted, kPhysDiffFormat))
    return false;
  // Set before the motion and physics steps; if one of them fails, Create's Release resets it to 0
  // x 0.
  size = wanted;
  if (motion) {
    if (!motionField.Recreate(wanted, kFieldFormat)) return false;
    // The motion history starts empty on each creation.
    motionField.Clear();
    if (!RecreateTarget(motionLuma, wanted, kMotionLumaFormat) || !maskOutput.Create(first, motionLuma)) return false;
  }
  // The old outputs name the textures about to be replaced.
  for (MultiTargetFramebuffer& output : physics.outputs) output.Release();
  for (int i = 0; i < 2; ++i) {
    if (!RecreateTarget(physics.physics[i], wanted, kFieldFormat) ||
        !RecreateTarget(physics.spring[i], wanted, kFieldFormat))
      return false;
    // Done only when i is 0, so inertia is created once per creation and not once per pair.
    if (i == 0 && withInertia && !RecreateTarget(inertia, wanted, kFieldFormat)) return false;
    ClearTarget(physics.physics[i]);
    ClearTarget(physics.spring[i]);
  }
  if (!physics.RecreateOutputs()) return false;
  LabelAll();
  return true;
}

void FieldTargets::LabelAll() const {
  first.Label("field mask and blur");
  second.Label("field blur");
  maskField.Label("mask field");
  motionField.Label("motion field");
  motionLuma.Label("motion luma");
  maskOutput.Label("field mask and motion luma");
  physDiff.Label("physics differences");
  for (int i = 0; i < 2; ++i) {
    physics.physics[i].Label("physics field");
    physics.spring[i].Label("spring field");
    physics.outputs[i].Label("physics and spring");
  }
  inertia.Label("inertia field");
}

void FieldTargets::Release() {
  maskOutput.Release();  // first: it names first's and motionLuma's textures
  motionLuma.Release();
  first.Release();
  second.Release();
  maskField.Release();
  motionField.Release();
  physDiff.Release();
  physics.Release();
  inertia.Release();
  // A 0 x 0 size makes Ready false for any nonzero size, so the next Prepare rebuilds everything.
  size = {};
}

}  // namespace kivfx
