#pragma once
// A live OpenGL ES device on the machine's driver for one test (skipped when EGL gives no context):
// it makes the headless display and its context itself, as the player does.
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/OpenGLES/GLESFrameSink.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GLES/GLESIncludes.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/ShellHooksGLES.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <png.h>
#include <vector>

template <typename Device = GfxDeviceGLES> class GLESDeviceFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char* reason = nullptr;
        if (!EAGLContext::IsAvailable(&reason))
            GTEST_SKIP() << "No OpenGL ES context: " << (reason != nullptr ? reason : "unknown");
        ASSERT_EQ(EAGLContext::CurrentContext(), nullptr);
        m_Device = std::make_unique<Device>();
        ConsoleCapture quiet;
        ASSERT_TRUE(m_Device->Init(Level()));
        m_CreationLog = quiet.Text();
    }
    void TearDown() override
    {
        m_Device.reset();
        GetGLESFrameSink().Reset();
    }
    virtual int Level() const { return kGLContextLevelES3; }
    Device& D() { return *m_Device; }
    GLWrapperGLES& GL() { return m_Device->GetApi(); }

    std::unique_ptr<Device> m_Device;
    std::string m_CreationLog;
};

// Decodes a PNG in memory to RGBA.
inline bool DecodePngGLES(const dynamic_array<uint8_t>& png, std::vector<uint8_t>& rgba, uint32_t& width,
                          uint32_t& height)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    width = image.width;
    height = image.height;
    return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}
