#include "Managed/TarvoEngine/QualitySettings.h"

QV_DEFINE_TYPE(TarvoEngine::QualitySettings, "TarvoEngine", "QualitySettings") {}

// The forwarding methods generated from QualitySettings.api.
#include "Managed/TarvoEngine/QualitySettings.api.inc"
