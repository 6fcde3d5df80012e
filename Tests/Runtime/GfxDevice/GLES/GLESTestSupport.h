#pragma once
// Shared pieces of the OpenGL ES lower-layer tests: a wrapper over the
// recording GL, and a live context on the machine's driver (tests skip when EGL gives none).
#include "FakeGL.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/OpenGLES/GLEntryPoints.h"
#include "Runtime/GfxDevice/GLES/DataBufferGLES.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/TextureRegistryGLES.h"
#include "Runtime/GfxDevice/GLES/TextureUploadsGLES.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedCommandLine.h"
#include "Tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// A wrapper initialised on the recording GL; the pool and the current wrapper are put back after.
struct FakeWrapper
{
    explicit FakeWrapper(int requestedLevel, bool reset = true)
    {
        ConsoleCapture quiet;
        level = requestedLevel;
        wrapper.Init(level);
        if (reset)
            wrapper.ResetState();
        fake.ClearCalls();
    }
    ~FakeWrapper()
    {
        DataBufferPoolGLES::Destroy();
        GLWrapperGLES::SetCurrent(nullptr);
    }
    FakeGL fake;
    GLWrapperGLES wrapper;
    int level = 0;
};

// A live OpenGL ES context on this machine, current on the calling thread for the scope.
class LiveGLESTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char* reason = nullptr;
        if (!EAGLContext::IsAvailable(&reason))
            GTEST_SKIP() << "No OpenGL ES context: " << (reason != nullptr ? reason : "unknown");
        m_Context = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
        ASSERT_NE(m_Context, nullptr);
        ASSERT_TRUE(EAGLContext::SetCurrentContext(m_Context));
        m_Wrapper = std::make_unique<GLWrapperGLES>();
        ConsoleCapture quiet;
        m_Level = kGLContextLevelES3;
        m_Wrapper->Init(m_Level);
        m_Wrapper->ResetState();
        m_State.gl = m_Wrapper.get();
    }
    void TearDown() override
    {
        if (m_Wrapper != nullptr)
        {
            ReleaseDeviceSamplersGLES(m_State);
            DataBufferPoolGLES::Destroy();
            m_Wrapper.reset();
        }
        GLWrapperGLES::SetCurrent(nullptr);
        if (m_Context != nullptr)
            EAGLContext::Destroy(m_Context);
    }
    GLWrapperGLES& GL() { return *m_Wrapper; }

    EAGLContext* m_Context = nullptr;
    std::unique_ptr<GLWrapperGLES> m_Wrapper;
    DeviceStateGLES m_State;
    int m_Level = 0;
};
