#pragma once
// Shaders on the machine's OpenGL ES 3 driver: the device as start-up makes it, the built-in
// shaders from a resource file, and the shaders and buffers a test made, released at the end.
#include "ShaderRuntimeTestSupport.h"
#include "Tests/Runtime/GfxDevice/GLES/EngineDeviceFixture.h"

class ShaderLiveGLESTest : public EngineGLESDeviceTest
{
  protected:
    void SetUp() override
    {
        EngineGLESDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_Builtins = std::make_unique<ScopedBuiltinShaders>(m_Folder, std::vector<uint8_t>());
    }
    void TearDown() override
    {
        for (Shader* shader : m_Shaders)
            DestroySingleObject(shader);
        m_Builtins.reset();
        EngineGLESDeviceTest::TearDown();
    }

    ScopedGraphicsCapsCopy m_Caps; // the device fills the record
    PathNamePersistentManager m_PersistentManager;
    ScopedPersistentManager m_Installed{m_PersistentManager};
    TemporaryFolder m_Folder;
    std::unique_ptr<ScopedBuiltinShaders> m_Builtins;
    std::vector<Shader*> m_Shaders;
};
