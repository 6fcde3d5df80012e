#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

GfxBuffer* GfxDeviceGLES::CreateBuffer(const GfxBufferDesc& desc, const void* initialData)
{
    GfxDeviceUnused(desc, initialData);
    return nullptr;
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, const void* data)
{
    GfxDeviceUnused(buffer, data);
}

void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    GfxDeviceUnused(buffer, offset, size);
    return nullptr;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    GfxDeviceUnused(buffer, bytesWritten);
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    GfxDeviceUnused(buffer);
}
