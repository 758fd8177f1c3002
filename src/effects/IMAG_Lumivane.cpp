/*
 * Builds the effect by adding seven float parameters, whose indices follow their order here. It
 * then passes the shader body, 3D offered, the Light debris material and the zero person-mask flag
 * to SetupEffect.
 */
#include "effects/IMAG_Lumivane.h"

#include "effects/LumivaneBody.h"

namespace {
constexpr int kOffer3D = 1;
constexpr int kMaskPersonFromAlpha = 0;
}  // namespace

IMAG_Lumivane::IMAG_Lumivane() {
  using ffglqs::ParamRange;
  AddParam(ParamRange::Create("Hue", 0.78f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Amount", 0.8f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Reach", 0.6f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Rate", 4.0f, {0.0f, 20.0f}));
  AddParam(ParamRange::Create("Keep", 0.9f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Volume_3D", 0.0f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Mix", 1.0f, {0.0f, 1.0f}));
  SetupEffect(kLumivaneBody, kOffer3D, kivfx::DebrisMaterialId::Light, kMaskPersonFromAlpha);
}
