#pragma once
// The lighting suite's fixture: a null device with the built-in textures (the black texture stands
// in for lightmaps that do not resolve), a plain renderer class, and lightmap settings, renderers
// and textures made through the class factory and destroyed with the fixture.
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ScopedGlobal.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

class GfxDevice;

class LightingTestRenderer : public Renderer
{
    TARVO_DECLARE_OBJECT_CLASS(LightingTestRenderer, Renderer)
  public:
    explicit LightingTestRenderer(MemLabel label) : Renderer(label, 1) {}
    int32_t GetStaticBatchMeshID() const override { return staticBatchMeshID; }
    int32_t staticBatchMeshID = 0;
};

class LightingTest : public ::testing::Test
{
  protected:
    LightingTest();
    ~LightingTest() override;

    LightmapSettings* NewSettings();
    LightingTestRenderer* NewRenderer(uint16_t lightmapIndex, uint16_t dynamicIndex);
    Texture2D* NewTexture();
    // `count` lightmaps whose colour map is one new texture (the other two maps unset).
    dynamic_array<LightmapData> Lightmaps(size_t count);

    std::unique_ptr<GfxDevice> m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope;
    ScopedGlobal<GfxDevice*> m_RealDeviceScope;
    std::vector<Object*> m_Objects;
};
