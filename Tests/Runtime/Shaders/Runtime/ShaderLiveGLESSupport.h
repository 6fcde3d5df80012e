/*
 * Gives a test a live GfxDevice, or skips the test when no context can be had. SetUp installs the
 * backend factory, then makes the device, then the built-in shaders, and each step needs the one
 * before. TearDown goes the other way: shaders and buffers are released while the device still
 * exists, and the factory is taken out last. It also runs after a skip or a failed assertion, so
 * it checks how far SetUp came.
 */
#pragma once
// Shaders on the machine's OpenGL ES 3 driver: the device as start-up makes it, the built-in
// shaders from a resource file, and the shaders and buffers a test made, released at the end.
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/OpenGLES/GLESFrameSink.h"
#include "Runtime/GfxDevice/GLES/GLESIncludes.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "ShaderRuntimeTestSupport.h"

class ShaderLiveGLESTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char* reason = nullptr;
        if (!EAGLContext::IsAvailable(&reason))
            GTEST_SKIP() << "No OpenGL ES context: " << (reason != nullptr ? reason : "unknown");
        SetGfxBackendFactory(11, &CreateGfxDeviceGLES);
        m_FactoryInstalled = true;
        ConsoleCapture quiet;
        GfxDevice* device = InitializeGfxDevice(0, 3, true);
        ASSERT_NE(nullptr, device);
        ASSERT_EQ(11, device->GetRenderer());
        // The cast relies on the renderer check just above.
        m_Device = static_cast<GfxDeviceGLES*>(device);
        m_Builtins = std::make_unique<ScopedBuiltinShaders>(m_Folder, std::vector<uint8_t>());
    }
    void TearDown() override
    {
        for (Shader* shader : m_Shaders)
            DestroySingleObject(shader);
        m_Builtins.reset();
        if (m_Device != nullptr)
        {
            for (GfxBuffer* buffer : m_Buffers)
                m_Device->DeleteBuffer(buffer);
            ConsoleCapture quiet;
            DestroyGfxDevice();
        }
        if (m_FactoryInstalled)
            SetGfxBackendFactory(11, nullptr);
        GetGLESFrameSink().Reset();
    }

    GfxDeviceGLES& D() { return *m_Device; }

    GfxBuffer* Buffer(uint32_t target, const void* data, uint32_t size, uint32_t stride)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = target;
        desc.usage = 0;
        desc.stride = stride;
        m_Buffers.push_back(D().CreateBuffer(desc, data));
        return m_Buffers.back();
    }

    // The bound target, bottom row first.
    std::vector<uint8_t> ReadTarget(int width, int height)
    {
        // Each pixel takes four bytes, so rows need no padding under the default pack alignment; a
        // 2 by 2 target gives 16 bytes.
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        D().PrepareForDraw();
        GLWrapperGLES& gl = D().GetApi();
        // glReadPixels reads the framebuffer bound for reading, which need not be the one bound
        // for drawing.
        gl.BindFramebuffer(1, gl.GetBoundFramebuffer(0));
        gl.gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    ScopedGraphicsCapsCopy m_Caps; // the device fills the record
    PathNamePersistentManager m_PersistentManager;
    // Must stay below m_PersistentManager, since members are initialised in the order of their
    // declaration.
    ScopedPersistentManager m_Installed{m_PersistentManager};
    TemporaryFolder m_Folder;
    GfxDeviceGLES* m_Device = nullptr;
    bool m_FactoryInstalled = false;
    std::unique_ptr<ScopedBuiltinShaders> m_Builtins;
    std::vector<Shader*> m_Shaders;
    std::vector<GfxBuffer*> m_Buffers;
};
