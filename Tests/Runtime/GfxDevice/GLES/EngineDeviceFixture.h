#pragma once
// The OpenGL ES device as start-up makes it (the back-end factory, then InitializeGfxDevice), made
// the engine's device for one test on the machine's driver; skipped when EGL gives no context.
// What a test makes through the helpers is released before the device goes.
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/OpenGLES/GLESFrameSink.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GLESIncludes.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxStateDescs.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

class EngineGLESDeviceTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char* reason = nullptr;
        if (!EAGLContext::IsAvailable(&reason))
            GTEST_SKIP() << "No OpenGL ES context: " << (reason != nullptr ? reason : "unknown");
        SetGfxBackendFactory(Renderer(), &CreateGfxDeviceGLES);
        m_FactoryInstalled = true;
        ConsoleCapture quiet;
        GfxDevice* device = InitializeGfxDevice(0, ShellApi(), true);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->GetRenderer(), Renderer());
        m_Device = static_cast<GfxDeviceGLES*>(device);
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            ConsoleCapture quiet; // destroying the active target warns
            for (GfxBuffer* buffer : m_Buffers)
                m_Device->DeleteBuffer(buffer);
            for (GpuProgram* program : m_Programs)
                m_Device->DestroyGpuProgram(program);
            for (GpuProgramParameters* params : m_Params)
                TARVO_DELETE(params, kMemGfxDevice);
            for (RenderSurfaceHandle& surface : m_Surfaces)
                m_Device->DestroyRenderSurface(surface);
            for (TextureID texture : m_Textures)
                m_Device->DeleteTexture(texture);
            DestroyGfxDevice();
        }
        if (m_FactoryInstalled)
            SetGfxBackendFactory(Renderer(), nullptr);
        GetGLESFrameSink().Reset();
    }

    virtual int Renderer() const { return kGfxRendererOpenGLES3; }
    // The shell's API for the renderer: 5 asks the ES 3 renderer for ES 3.1.
    virtual int ShellApi() const { return Renderer() == kGfxRendererOpenGLES2 ? 2 : 3; }
    GfxDeviceGLES& D() { return *m_Device; }

    GfxBuffer* Buffer(uint32_t target, const void* data, uint32_t size, uint32_t stride)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = target;
        desc.usage = 0;
        desc.stride = stride;
        m_Buffers.push_back(D().CreateBuffer(desc, data));
        EXPECT_NE(m_Buffers.back(), nullptr);
        return m_Buffers.back();
    }

    // A program from GLSL text with both stages; `params` receives its parameter list.
    GpuProgram* Program(const char* source, const GpuProgramParameters*& params, const char* shaderName = "Live")
    {
        GpuProgramOutput output;
        output.shaderName = shaderName;
        ConsoleCapture log;
        GpuProgram* program = D().CreateGpuProgram(4, source, &output);
        if (program != nullptr)
            m_Programs.push_back(program);
        if (output.parameters != nullptr)
            m_Params.push_back(output.parameters);
        params = output.parameters;
        EXPECT_TRUE(program != nullptr && program->IsSupported()) << log.Text();
        return program;
    }

    // Opaque, no depth test or writes, no culling: the engine's states for a plain draw.
    void SetPlainStates()
    {
        D().SetBlendState(D().CreateBlendState(MakeOpaqueBlendDesc()));
        D().SetDepthState(D().CreateDepthState(GfxDepthDesc{0, 8}));
        D().SetStencilState(D().CreateStencilState(GfxStencilDesc{0, 0xFF, 0xFF, 0, 8, 0, 0, 0, 8, 0, 0, 0}), 0);
        D().SetRasterState(D().CreateRasterState(GfxRasterDesc{0, 0, 0.0f}));
    }

    void SetPass(GpuProgram* program, const GpuProgramParameters* params, const ShaderPropertySheet* sheet)
    {
        GpuProgram* programs[kShaderTypeCount] = {nullptr, program, nullptr, nullptr, nullptr, nullptr};
        const GpuProgramParameters* lists[kShaderTypeCount] = {nullptr, params, nullptr, nullptr, nullptr, nullptr};
        GraphicsHelper::SetShaders(D(), programs, lists, sheet);
    }

    // A new colour target of that size, made the device's render target.
    void SetColorTarget(int width, int height)
    {
        m_Surfaces.push_back(
            D().CreateRenderColorSurface(D().AllocateTextureID(), width, height, 1, 1, kTexDim2D, 0, 0));
        RenderTargetSetup setup;
        std::memset(&setup, 0, sizeof(setup));
        setup.color[0] = m_Surfaces.back();
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        D().SetRenderTargets(setup);
    }

    // The whole bound target, bottom row first, through glReadPixels.
    std::vector<uint8_t> ReadTarget(int width, int height)
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        D().PrepareForDraw(); // binds the pending framebuffer for drawing; read from the same
        GLWrapperGLES& gl = D().GetApi();
        gl.BindFramebuffer(1, gl.GetBoundFramebuffer(0));
        gl.gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    GfxDeviceGLES* m_Device = nullptr;
    bool m_FactoryInstalled = false;
    std::vector<GfxBuffer*> m_Buffers;
    std::vector<GpuProgram*> m_Programs;
    std::vector<GpuProgramParameters*> m_Params;
    std::vector<RenderSurfaceHandle> m_Surfaces;
    std::vector<TextureID> m_Textures;
};
