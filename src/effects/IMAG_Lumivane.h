// "Kiv Lumivane": hue bars and scan-lines flicker over the person. A pure
// configuration of FXBase: seven parameters and one GLSL body.
#pragma once
#include "framework/FXBase.h"

class IMAG_Lumivane : public FXBase {
 public:
  IMAG_Lumivane();
};
