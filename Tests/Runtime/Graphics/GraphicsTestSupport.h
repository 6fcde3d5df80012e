#pragma once
// Shared pieces of the render-target tests: the recording device with a back buffer as the
// engine's device, a capability record of the test's own (maximum size 2048, every format, sample
// masks allowing 1, 2 and 4), the surface map and the temporary pool, and render textures made
// through the class factory and destroyed with the fixture.
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Textures/TextureTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// The suite's class lists: the texture classes, the shader classes and this library's.
inline const bool s_GraphicsSuiteClasses = AddSuiteClassList(&RegisterTextureClasses) &&
                                           AddSuiteClassList(&RegisterShaderRuntimeClasses) &&
                                           AddSuiteClassList(&RegisterGraphicsClasses);

// The messages of a capture, one a line, without the file-and-line trailers of object messages.
inline std::string MessagesOf(const ConsoleCapture& console)
{
    std::string text = console.Text();
    const std::string open = " \n(Filename: ";
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at))
    {
        const size_t end = text.find(")\n\n", at);
        if (end == std::string::npos)
            break;
        text.erase(at, end + 3 - at);
    }
    return text;
}

// No camera hooks for one scope (tests install their own inside it).
class ScopedCameraHooks
{
  public:
    ScopedCameraHooks() : m_Saved(GetRenderTextureCameraHooks()) { SetRenderTextureCameraHooks({}); }
    ~ScopedCameraHooks() { SetRenderTextureCameraHooks(m_Saved); }
    ScopedCameraHooks(const ScopedCameraHooks&) = delete;
    ScopedCameraHooks& operator=(const ScopedCameraHooks&) = delete;

  private:
    RenderTextureCameraHooks m_Saved;
};

class RenderTargetTest : public ::testing::Test
{
  protected:
    RenderTargetTest()
        : m_DeviceScope(&SetGfxDevice, &m_Device, GetGfxDevicePtr()),
          m_RealDeviceScope(&SetRealGfxDevice, &m_Device, nullptr)
    {
        Texture::InitializeClass();
        RenderTexture::InitializeClass();
        InitRenderBufferManager();
        m_Device.SetRenderer(kGfxRendererOpenGLES3);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 2048;
        caps.maxTextureArraySlices = 256;
        caps.npotRenderTextures = 2;
        caps.hasMultiSample = true;
        caps.hasMipmappedRenderTextures = true;
        caps.has3DTextures = caps.hasRenderTo3DTextures = caps.has2DArrayTextures = true;
        caps.hasCubeArrayTextures = false;
        caps.hasDepthTextures = true;
        caps.hasDepthBufferAsTexture = false;
        caps.hasNativeShadowMaps = false;
        caps.usesOpenGLConventions = true;
        for (int i = 0; i < kRenderTextureFormatSlotCount; ++i)
        {
            caps.supportsRenderTextureFormat[i] = true;
            caps.supportsRandomWriteFormat[i] = false;
            caps.msaaSampleCountMask[i] = caps.msaaSampleCountMaskSRGB[i] = 1 | 2 | 4;
        }
        for (int32_t& mask : caps.msaaDepthSampleCountMask)
            mask = -1;
        m_BackColor = m_Device.CreateRenderColorSurface(TextureID(), 320, 200, 1, 1, kTexDim2D, 0, 0);
        m_BackDepth = m_Device.CreateRenderDepthSurface(TextureID(), 320, 200, 1, 1, kTexDim2D, 2, 0);
        m_Device.SetBackBufferColorDepthSurface(m_BackColor, m_BackDepth);
        RenderTexture::SetActive(nullptr);
        m_Device.ClearCalls();
    }
    ~RenderTargetTest() override
    {
        ConsoleCapture quiet;
        CleanupRenderBufferManager();
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        RenderTexture::CleanupClass();
        m_Device.DestroyRenderSurface(m_BackColor);
        m_Device.DestroyRenderSurface(m_BackDepth);
        ClearLogMessageOnceHistory();
    }

    // A render texture as a script makes one (defaults, then the after-load step).
    RenderTexture* NewTexture(int width = 256, int height = 256)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(
            Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetDefaults();
        texture->SetFlagBits(kRTFlagCreatedFromScript, true);
        texture->OnAfterLoad(4);
        texture->SetWidth(width);
        texture->SetHeight(height);
        m_Objects.push_back(texture);
        return texture;
    }

    GfxDeviceRecording m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope;
    ScopedGlobal<GfxDevice*> m_RealDeviceScope;
    ScopedCameraHooks m_Hooks;
    ScopedTextureGlobals m_Globals;
    RenderSurfaceHandle m_BackColor = nullptr;
    RenderSurfaceHandle m_BackDepth = nullptr;
    std::vector<Object*> m_Objects;
};
