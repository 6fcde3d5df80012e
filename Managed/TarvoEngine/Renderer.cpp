#include "Managed/TarvoEngine/Renderer.h"

#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstring>

QV_DEFINE_TYPE(TarvoEngine::Renderer, "TarvoEngine", "Renderer") {}
// The point count's old names, kept for old scripts and marked obsolete for them.
QV_DEFINE_TYPE(TarvoEngine::LineRenderer, "TarvoEngine", "LineRenderer")
{
    // The member list registered the accessor before this body runs.
    for (const qv::MethodInfo* method : t.Type().methods)
        if (std::strcmp(method->name, "set_numPositions") == 0)
            qv::AddMethodAttribute(method, {&System::ObsoleteAttribute::s_Type,
                                            "Use positionCount property (TarvoUpgradable) -> positionCount"});
    t.Method<&TarvoEngine::LineRenderer::SetVertexCount>("SetVertexCount")
        .Attr(&System::ObsoleteAttribute::s_Type, "Use numPositions instead.");
}
QV_DEFINE_TYPE(TarvoEngine::MeshRenderer, "TarvoEngine", "MeshRenderer") {}
QV_DEFINE_TYPE(TarvoEngine::SkinnedMeshRenderer, "TarvoEngine", "SkinnedMeshRenderer") {}
QV_DEFINE_TYPE(TarvoEngine::RenderSettings, "TarvoEngine", "RenderSettings") {}
QV_DEFINE_TYPE(TarvoEngine::Skybox, "TarvoEngine", "Skybox") {}
