// The graphics and quality settings classes are completed by the camera library's class list (the
// graphics settings' start-up makes the render manager), so the suite names that list and what it
// stands on.
#include "Runtime/Cameras/CameraRegistration.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Common/ObjectTestSupport.h"

namespace
{
void RegisterGraphicsSettingsSuiteClasses()
{
    RegisterRenderingClasses();
    RegisterLightingClasses();
    RegisterCameraClasses();
}

const bool s_GraphicsSettingsSuiteClasses =
    AddSuiteClassList(&RegisterShaderRuntimeClasses) && AddSuiteClassList(&RegisterTextureClasses) &&
    AddSuiteClassList(&RegisterMeshClasses) && AddSuiteClassList(&RegisterGraphicsClasses) &&
    AddSuiteClassList(&RegisterGraphicsSettingsSuiteClasses);
} // namespace
