#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

#include "Platform/OpenGLES/EAGLContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"

GfxDeviceGLES::GfxDeviceGLES(MemLabel label) : GfxDevice(label) {}

GfxDeviceGLES::~GfxDeviceGLES()
{
    ReleaseBaseResources();
    ReleaseDynamicVBO();
    if (GLWrapperGLES::GetCurrent() == &m_Api)
        GLWrapperGLES::SetCurrent(nullptr);
    if (m_OwnContext != nullptr)
        EAGLContext::Destroy(m_OwnContext);
}

bool GfxDeviceGLES::Init(int level)
{
    // Headless: without a current context the device makes its own.
    if (EAGLContext::CurrentContext() == nullptr)
    {
        m_OwnContext =
            EAGLContext::Create(level <= kGLContextLevelES2 ? kEAGLRenderingAPIOpenGLES2 : kEAGLRenderingAPIOpenGLES3);
        if (m_OwnContext != nullptr)
            EAGLContext::SetCurrentContext(m_OwnContext);
    }
    SetRenderer(level <= kGLContextLevelES2 ? 8 : 11);
    m_Api.Init(level, &GetGraphicsCaps());
    m_Api.ResetState();
    GLWrapperGLES::SetCurrent(&m_Api);
    return true;
}

GfxDevice* CreateGfxDeviceGLES(int renderer, uint32_t flags)
{
    GfxDeviceUnused(flags);
    const int level = renderer == 8 ? kGLContextLevelES2 : kGLContextLevelES3;
    GfxDeviceGLES* device = TARVO_NEW(GfxDeviceGLES, kMemGfxDevice)(kMemGfxDevice);
    if (!device->Init(level))
    {
        TARVO_DELETE(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

bool GfxDeviceGLES::CanRenderFrame()
{
    return true;
}

void GfxDeviceGLES::BeginFrame() {}

void GfxDeviceGLES::EndFrame() {}

void GfxDeviceGLES::PresentFrame() {}

bool GfxDeviceGLES::IsValidState()
{
    return true;
}

void GfxDeviceGLES::FinishRendering() {}

void GfxDeviceGLES::RecreateDeviceResources() {}
