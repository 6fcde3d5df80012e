#pragma once
// A process starts the engine once, with the classes of whichever benchmark runs first: every
// benchmark of this executable registers all the classes any of them uses.
#include "Benchmarks/Common/LiveBenchDevice.h"
#include "Runtime/Cameras/CameraRegistration.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"

inline void RegisterCameraBenchClasses()
{
    RegisterShaderRuntimeClasses();
    RegisterTextureClasses();
    RegisterGraphicsClasses();
    RegisterMeshClasses();
    RegisterRenderingClasses();
    RegisterLightingClasses();
    RegisterCameraClasses();
}

// The engine with every class above, a live device, the global pass context and the texture
// classes' start-up; false without an OpenGL ES context.
inline bool StartLiveCameraBench()
{
    if (StartLiveBenchDevice(&RegisterCameraBenchClasses) == nullptr)
        return false;
    if (GetGlobalPassContextPtr() == nullptr)
        CreateGlobalPassContext();
    Texture::InitializeClass();
    RenderTexture::InitializeClass();
    return true;
}
