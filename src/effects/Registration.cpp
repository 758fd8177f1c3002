// The registration record of this library: "Kiv Lumivane", identifier "7KM4",
// FFGL 2.1, the release's major and minor version, an effect whose factory creates IMAG_Lumivane.
#include "effects/IMAG_Lumivane.h"
#include "ffgl/PluginInfo.h"
#include "kiv/Version.h"

namespace {

const ffgl::PluginInfo kRegistration{
    &FXBase::Create<IMAG_Lumivane>,
    "7KM4",
    "Kiv Lumivane",
    2,  // FFGL API 2.1
    1,
    kiv::kVersionMajor,
    kiv::kVersionMinor,
    ffgl::kTypeEffect,
    "",  // description
    "",  // about
};

}  // namespace

const ffgl::PluginInfo* ffgl::RegisteredPlugin() { return &kRegistration; }
