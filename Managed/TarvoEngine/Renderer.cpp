#include "Managed/TarvoEngine/Renderer.h"

QV_DEFINE_TYPE(TarvoEngine::Renderer, "TarvoEngine", "Renderer") {}
QV_DEFINE_TYPE(TarvoEngine::LineRenderer, "TarvoEngine", "LineRenderer") {}
QV_DEFINE_TYPE(TarvoEngine::MeshRenderer, "TarvoEngine", "MeshRenderer") {}
QV_DEFINE_TYPE(TarvoEngine::SkinnedMeshRenderer, "TarvoEngine", "SkinnedMeshRenderer") {}
QV_DEFINE_ENUM(TarvoEngine::Rendering::ShadowCastingMode, "TarvoEngine.Rendering", "ShadowCastingMode", qv::g_Int32Type,
               {{0, "Off"}, {1, "On"}, {2, "TwoSided"}, {3, "ShadowsOnly"}})
QV_DEFINE_TYPE(TarvoEngine::RenderSettings, "TarvoEngine", "RenderSettings") {}
QV_DEFINE_TYPE(TarvoEngine::Skybox, "TarvoEngine", "Skybox") {}
QV_DEFINE_ENUM(TarvoEngine::FogMode, "TarvoEngine", "FogMode", qv::g_Int32Type,
               {{1, "Linear"}, {2, "Exponential"}, {3, "ExponentialSquared"}})
