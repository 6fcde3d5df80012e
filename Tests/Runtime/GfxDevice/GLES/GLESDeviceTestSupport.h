#pragma once
// A live OpenGL ES device on the machine's driver for one test (skipped when EGL gives no context):
// it makes the headless display and its context itself, as the player does.
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/OpenGLES/GLESFrameSink.h"
#include "Runtime/GfxDevice/GLES/GLESIncludes.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/ShellHooksGLES.h"
#include "Tests/Common/ConsoleCapture.h"

#include <gtest/gtest.h>
#include <memory>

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
