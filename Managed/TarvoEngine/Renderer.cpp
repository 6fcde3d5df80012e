#include "Managed/TarvoEngine/Renderer.h"

QV_DEFINE_TYPE(TarvoEngine::Renderer, "TarvoEngine", "Renderer") {}
QV_DEFINE_TYPE(TarvoEngine::LineRenderer, "TarvoEngine", "LineRenderer") {}
QV_DEFINE_TYPE(TarvoEngine::MeshRenderer, "TarvoEngine", "MeshRenderer") {}
QV_DEFINE_TYPE(TarvoEngine::SkinnedMeshRenderer, "TarvoEngine", "SkinnedMeshRenderer") {}
QV_DEFINE_TYPE(TarvoEngine::RenderSettings, "TarvoEngine", "RenderSettings") {}
QV_DEFINE_TYPE(TarvoEngine::Skybox, "TarvoEngine", "Skybox") {}
