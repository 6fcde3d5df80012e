/*
 * Registers the classes that the lighting tests need and brackets each test with a null graphics
 * device. The constructor installs the device before the built-in textures are created, and each
 * New helper appends what it produces to m_Objects. The destructor body empties that list and then
 * drops the built-in textures, all while the device is still installed, since members are
 * destroyed only after the body.
 */
#include "LightingTestSupport.h"

#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Common/ObjectTestSupport.h"

namespace
{
void RegisterLightingSuiteClasses()
{
    RegisterShaderRuntimeClasses();
    RegisterTextureClasses();
    RegisterRenderingClasses();
    RegisterLightingClasses();
    RegisterNativeClass({&TypeContainer<LightingTestRenderer>::rtti, TypeOf<Renderer>(), "LightingTestRenderer", "",
                         990551, sizeof(LightingTestRenderer), &ProduceObjectOfClass<LightingTestRenderer>, false,
                         false, nullptr, nullptr, nullptr});
}

const bool s_LightingClasses = AddSuiteClassList(&RegisterLightingSuiteClasses);
} // namespace

// m_Device is declared ahead of both scopes, so its pointer is ready when they take it, and it is
// destroyed after them.
LightingTest::LightingTest()
    : m_Device(new GfxDeviceNull()), m_DeviceScope(&SetGfxDevice, m_Device.get(), GetGfxDevicePtr()),
      m_RealDeviceScope(&SetRealGfxDevice, m_Device.get(), nullptr)
{
    CreateBuiltinTextures();
}

LightingTest::~LightingTest()
{
    // Newest first, so an object goes before those that were made earlier.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroySingleObject(*it);
    DestroyBuiltinTextures();
}

LightmapSettings* LightingTest::NewSettings()
{
    auto* settings = static_cast<LightmapSettings*>(
        Object::Produce(TypeOf<LightmapSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->ResetDefaults();
    m_Objects.push_back(settings);
    return settings;
}

LightingTestRenderer* LightingTest::NewRenderer(uint16_t lightmapIndex, uint16_t dynamicIndex)
{
    auto* renderer = static_cast<LightingTestRenderer*>(
        Object::Produce(TypeOf<LightingTestRenderer>(), 0, kMemBaseObject, kCreateObjectDefault));
    renderer->GetTransformInfo().lightmapIndex = lightmapIndex;
    renderer->GetTransformInfo().dynamicLightmapIndex = dynamicIndex;
    m_Objects.push_back(renderer);
    return renderer;
}

Texture2D* LightingTest::NewTexture()
{
    auto* texture =
        static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->ResetDefaults();
    m_Objects.push_back(texture);
    return texture;
}

dynamic_array<LightmapData> LightingTest::Lightmaps(size_t count)
{
    dynamic_array<LightmapData> lightmaps(count, kMemTempAlloc);
    // A count of zero makes no texture, so the list is empty and m_Objects does not grow.
    Texture2D* texture = count != 0 ? NewTexture() : nullptr;
    for (LightmapData& lightmap : lightmaps)
        lightmap.m_Lightmap = PPtr<Texture2D>(texture);
    return lightmaps;
}
