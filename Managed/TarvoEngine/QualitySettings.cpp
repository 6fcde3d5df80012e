#include "Managed/TarvoEngine/QualitySettings.h"

QV_DEFINE_TYPE(TarvoEngine::QualitySettings, "TarvoEngine", "QualitySettings") {}
QV_DEFINE_ENUM(TarvoEngine::ShadowProjection, "TarvoEngine", "ShadowProjection", qv::g_Int32Type,
               {{0, "CloseFit"}, {1, "StableFit"}})
QV_DEFINE_ENUM(TarvoEngine::AnisotropicFiltering, "TarvoEngine", "AnisotropicFiltering", qv::g_Int32Type,
               {{0, "Disable"}, {1, "Enable"}, {2, "ForceEnable"}})
QV_DEFINE_ENUM(TarvoEngine::BlendWeights, "TarvoEngine", "BlendWeights", qv::g_Int32Type,
               {{1, "OneBone"}, {2, "TwoBones"}, {4, "FourBones"}})

// The forwarding methods generated from QualitySettings.api.
#include "Managed/TarvoEngine/QualitySettings.api.inc"
QV_DEFINE_ENUM(TarvoEngine::ColorSpace, "TarvoEngine", "ColorSpace", qv::g_Int32Type,
               {{-1, "Uninitialized"}, {0, "Gamma"}, {1, "Linear"}})
