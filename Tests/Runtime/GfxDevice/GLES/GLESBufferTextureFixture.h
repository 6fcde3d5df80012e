#pragma once
// A live GfxDeviceGLES on this machine's driver for the buffer, declaration and texture tests, with
// a 16 x 16 RGBA8 render target and helpers that read GL objects back. The capability record the
// device fills is put back afterwards.
#include "GLESReadback.h"
#include "GLESTestSupport.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <cstring>
#include <memory>
#include <vector>

class GLESBufferTextureTest : public ::testing::Test
{
  protected:
    static constexpr int kTargetSize = 16;

    void SetUp() override
    {
        const char* reason = nullptr;
        if (!EAGLContext::IsAvailable(&reason))
            GTEST_SKIP() << "No OpenGL ES context: " << (reason != nullptr ? reason : "unknown");
        m_SavedCaps = std::make_unique<GraphicsCaps>(GetGraphicsCaps());
        m_Device = std::make_unique<GfxDeviceGLES>();
        ConsoleCapture quiet;
        ASSERT_TRUE(m_Device->Init(kGLContextLevelES3));
    }

    void TearDown() override
    {
        if (m_Device == nullptr)
            return;
        GLWrapperGLES& gl = GL();
        if (m_Target != 0)
        {
            gl.DeleteFramebuffer(m_Framebuffer, GLObjectHandle{0, gl.GetContext()});
            gl.DeleteTexture(m_Target);
        }
        EXPECT_TRUE(gl.CheckErrors("test end", "", 0));
        m_Device->ReleaseBuffersAndTextures();
        m_Device.reset();
        GetGraphicsCaps() = *m_SavedCaps;
    }

    GfxDeviceGLES& Device() { return *m_Device; }
    GLWrapperGLES& GL() { return m_Device->GetApi(); }

    // Binds a 16 x 16 RGBA8 colour target and its viewport.
    void BindTarget()
    {
        GLWrapperGLES& gl = GL();
        if (m_Target == 0)
        {
            m_Target = gl.CreateTexture(GL_TEXTURE_2D, GLEnumTablesGLES::GetRowOfInternalFormat(GL_RGBA8), 1,
                                        kTargetSize, kTargetSize, 1);
            m_Framebuffer = gl.GenFramebuffer();
        }
        gl.BindFramebuffer(0, m_Framebuffer);
        gl.BindFramebuffer(1, m_Framebuffer);
        gl.gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Target, 0);
        ASSERT_TRUE(gl.CheckFramebufferStatus(m_Framebuffer));
        gl.gl.glViewport(0, 0, kTargetSize, kTargetSize);
    }

    // The RGBA8 texels of one level (and layer of an array) of a texture, read through a framebuffer.
    std::vector<uint8_t> ReadTexture(uint32_t texture, int width, int height, int level = 0, int layer = -1)
    {
        return ReadGLTextureTexels(GL(), texture, width, height, level, layer);
    }

    std::vector<uint8_t> ReadTarget(int x, int y, int width = 1, int height = 1)
    {
        std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4);
        GL().gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        return texels;
    }

    // The bytes of a GL buffer, mapped for reading.
    std::vector<uint8_t> ReadBuffer(uint32_t buffer, size_t size)
    {
        GLWrapperGLES& gl = GL();
        std::vector<uint8_t> bytes(size);
        const uint32_t target = gl.BindBuffer(buffer, kGLCopyReadBufferIndex);
        const void* mapped = gl.gl.glMapBufferRange(target, 0, static_cast<GLsizeiptr>(size), GL_MAP_READ_BIT);
        if (mapped != nullptr)
        {
            std::memcpy(bytes.data(), mapped, size);
            gl.gl.glUnmapBuffer(target);
        }
        return bytes;
    }

    std::string ObjectLabel(GLenum identifier, uint32_t name)
    {
        char label[64] = {};
        GLsizei length = 0;
        GL().gl.glGetObjectLabel(identifier, name, sizeof(label), &length, label);
        return std::string(label, static_cast<size_t>(length));
    }

    std::unique_ptr<GfxDeviceGLES> m_Device;
    std::unique_ptr<GraphicsCaps> m_SavedCaps;
    uint32_t m_Target = 0;
    GLObjectHandle m_Framebuffer;
};
