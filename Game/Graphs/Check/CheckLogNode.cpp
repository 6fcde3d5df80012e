#include "Game/Graphs/Check/CheckLogNode.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>

QV_DEFINE_TYPE(Game::CheckLogNode, "", "CheckLogNode") {}

namespace Game
{
void CheckLogNode::In(qv::Ref<System::String> text)
{
    GraphRuntime::LogInfo(text);
}

std::string ScreenPixelsText(TarvoEngine::Vector3 world)
{
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    if (!qv::IsLive(camera.get()))
        return "no camera";
    const TarvoEngine::Vector3 p = camera->WorldToScreenPoint(world);
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %.1f px", double(p.x), double(p.y));
    return text;
}
} // namespace Game
