// The scripting API's static camera hooks, filled by the bindings (this layer cannot see them).
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Core/Callbacks/Seams.h"

namespace
{
CameraScriptHooks g_CameraScriptHooks;
} // namespace

void SetCameraScriptHooks(const CameraScriptHooks& hooks)
{
    g_CameraScriptHooks = hooks;
    NoteSeamInstalled("SetCameraScriptHooks", hooks.preRender != nullptr && hooks.postRender != nullptr);
}

const CameraScriptHooks& GetCameraScriptHooks()
{
    return g_CameraScriptHooks;
}
