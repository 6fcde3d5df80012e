#pragma once
// Shared pieces of the runtime shader tests: a device whose GLSL programs are fakes (a text holding
// "fail" makes an unsupported program), shaders built in code and read through the stored form, the
// built-in error shader in a resource file, and a script mapper in the manager table.
#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderTags.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/ScopedPersistentManager.h"
#include "Tests/Common/TemporaryFolder.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// A program text the fake GLSL maker accepts.
inline constexpr const char* kGood = "// compiles";

// Programs of the fake GLSL maker; counts what it made.
inline std::atomic<int>& FakeProgramsMade()
{
    static std::atomic<int> count{0};
    return count;
}

inline GpuProgram* MakeFakeGlslProgram(const char* source, GpuProgramOutput*)
{
    GpuProgram* program = TARVO_NEW(GpuProgram, kMemGfxDevice)();
    program->m_ImplementationKind = 6;
    program->m_Failed = source != nullptr && strstr(source, "fail") != nullptr;
    FakeProgramsMade()++;
    return program;
}

// Puts the whole capability record back at the end of the scope.
class ScopedGraphicsCapsCopy
{
  public:
    ScopedGraphicsCapsCopy() : m_Saved(GetGraphicsCaps()) {}
    ~ScopedGraphicsCapsCopy() { GetGraphicsCaps() = m_Saved; }
    ScopedGraphicsCapsCopy(const ScopedGraphicsCapsCopy&) = delete;
    ScopedGraphicsCapsCopy& operator=(const ScopedGraphicsCapsCopy&) = delete;

  private:
    GraphicsCaps m_Saved;
};

class ScopedManagerSlot
{
  public:
    ScopedManagerSlot(int index, Object* manager) : m_Index(index), m_Previous(GetManagerByIndexUnchecked(index))
    {
        SetManagerByIndex(index, manager);
    }
    ~ScopedManagerSlot() { SetManagerByIndex(m_Index, m_Previous); }
    ScopedManagerSlot(const ScopedManagerSlot&) = delete;
    ScopedManagerSlot& operator=(const ScopedManagerSlot&) = delete;

  private:
    int m_Index;
    Object* m_Previous;
};

// A pass with its render state set as the data folder's shaders set it.
inline SerializedPass MakeTestPass(const char* name, const char* lightMode)
{
    SerializedPass pass;
    pass.m_Type = 0;
    pass.m_Name = name;
    pass.m_State.m_Name = name;
    pass.m_State.zTest.val = 4;
    pass.m_State.zWrite.val = 1;
    pass.m_State.culling.val = 2;
    if (lightMode != nullptr)
        pass.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetID(lightMode);
    return pass;
}

// Builds a stored shader in memory; its program texts go into the blob of platform 9.
class TestShaderBuilder
{
  public:
    explicit TestShaderBuilder(const char* name)
    {
        m_Record.m_Name = name;
        m_Record.m_ParsedForm.m_Name = name;
    }
    SerializedShader& Parsed() { return m_Record.m_ParsedForm; }

    // A variant of `stage` (1 vertex, 2 fragment) with the given text and keywords.
    void AddVariant(SerializedPass& pass, int stage, const char* code, const std::vector<const char*>& keywords = {},
                    int type = 4, int tier = 3)
    {
        SerializedSubProgram sp;
        sp.m_BlobIndex = static_cast<uint32_t>(m_Entries.size());
        sp.m_GpuProgramType = type;
        sp.m_ShaderHardwareTier = tier;
        m_Entries.push_back(MakeGlslProgramEntry(type, code, keywords));
        pass.m_Programs[stage].m_SubPrograms.push_back(sp);
        pass.m_ProgramMask |= 1u << stage;
    }
    // A vertex and a fragment variant with the same text.
    void AddProgramPair(SerializedPass& pass, const char* code, const std::vector<const char*>& keywords = {})
    {
        AddVariant(pass, 1, code, keywords);
        AddVariant(pass, 2, code, keywords);
    }
    void AddSubShader(const std::vector<SerializedPass>& passes, int lod = 0)
    {
        SerializedSubShader sub;
        sub.m_Passes = passes;
        sub.m_LOD = lod;
        Parsed().m_SubShaders.push_back(sub);
    }
    std::vector<std::vector<uint8_t>>& Entries() { return m_Entries; }
    void AddDependency(int32_t instanceID)
    {
        ShaderReference ref;
        ref.instanceID = instanceID;
        m_Record.m_Dependencies.push_back(ref);
    }
    // Cleared, the shader looks its references up through the script mapper.
    void SetBaked(bool baked) { m_Baked = baked; }

    std::vector<uint8_t> Bytes()
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(WriteShaderAssetForTools(m_Record, {{9, m_Entries}}, bytes));
        // The record ends with the baked flag and its padding; the writer always stores 1.
        if (!m_Baked)
            bytes[bytes.size() - 4] = 0;
        return bytes;
    }

  private:
    ShaderAssetRecord m_Record;
    std::vector<std::vector<uint8_t>> m_Entries;
    bool m_Baked = true;
};

// A Shader object read from stored bytes and completed as loading completes it.
inline Shader* LoadShaderFromBytes(const std::vector<uint8_t>& bytes)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    std::vector<uint8_t> data = bytes;
    MemoryRangeCacher source(data.data(), data.size(), "shader-runtime-test");
    BinaryStreamReader reader(0);
    reader.GetCursor().Begin(source, 0, data.size());
    shader->TransferBinaryStreamReader(reader);
    shader->PrepareLoadedData();
    shader->OnAfterLoad(0);
    return shader;
}

// Writes shader records (stored bytes) into a serialized file at the given path IDs.
inline void WriteShaderFile(const std::string& path,
                            const std::vector<std::pair<int64_t, std::vector<uint8_t>>>& shaders)
{
    Shader* prototype =
        static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*prototype, "Shader", tree, 0);
    DestroySingleObject(prototype);
    SerializedFileWriter writer;
    const int type = writer.AddType(48, tree);
    for (const auto& [pathID, bytes] : shaders)
        ASSERT_TRUE(writer.AddRawObject(pathID, type, bytes.data(), bytes.size()));
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
}

// "tarvo default resources" in a temporary folder with the error shader at 17 (given bytes, or the
// data folder's) and the clear shader at 68, as the built-in resources for one scope. A persistent
// manager must be installed. At the end the shaders are unloaded and the default runtime released.
class ScopedBuiltinShaders
{
  public:
    ScopedBuiltinShaders(TemporaryFolder& folder, std::vector<uint8_t> errorShader)
    {
        if (errorShader.empty())
        {
            EXPECT_TRUE(WriteErrorShaderForTools(errorShader));
        }
        std::vector<uint8_t> clearShader;
        EXPECT_TRUE(WriteClearShaderForTools(clearShader));
        const std::string path = folder.Path("tarvo default resources");
        WriteShaderFile(path, {{17, errorShader}, {68, clearShader}});
        static const BuiltinResourceRow rows[] = {
            {17, "Internal-ErrorShader.shader", TypeOf<Shader>()},
            {68, "Internal-Clear.shader", TypeOf<Shader>()},
        };
        GetBuiltinResourceManager().InitializeResources(path.c_str(), rows, 2);
    }
    ~ScopedBuiltinShaders()
    {
        GetBuiltinResourceManager().UnloadAllResources();
        GetBuiltinResourceManager().InitializeResources(kBuiltinResourceFilePath, nullptr, 0);
        ReleaseDefaultRuntime();
    }
    ScopedBuiltinShaders(const ScopedBuiltinShaders&) = delete;
    ScopedBuiltinShaders& operator=(const ScopedBuiltinShaders&) = delete;
};

// The device, capability record, blob platform and pass context the loader sees: a null device
// that calls itself OpenGL ES 3 with the fake GLSL maker, program type 4, 16 texture units, tier 0.
class ShaderRuntimeTest : public ::testing::Test
{
  protected:
    ShaderRuntimeTest()
        : m_DeviceScope(&SetGfxDevice, &m_Device, GetGfxDevicePtr()),
          m_Factory(&SetGlslGpuProgramFactory, &MakeFakeGlslProgram, GetGlslGpuProgramFactory()),
          m_BlobRenderer(&SetShaderBlobRenderer, 11, GetShaderBlobRenderer()), m_Installed(m_PersistentManager)
    {
        m_Device.SetRenderer(11);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.supportedGpuProgramTypes[0] = 4;
        caps.supportedGpuProgramTypeCount = 1;
        caps.maxTextureUnits = 16;
        caps.maxRandomWriteTargets = 8;
        caps.activeTier = 0;
        caps.hasSeparateAlphaBlend = true;
        caps.hasBlendSubtract = true;
        caps.hasBlendMinMax = true;
        caps.hasBlendAdvanced = false;
        caps.npotRenderTextures = 1;
        caps.hasDeferredPath = false;
        if (GetGlobalPassContextPtr() == nullptr)
        {
            CreateGlobalPassContext();
            m_MadeContext = true;
        }
    }
    ~ShaderRuntimeTest() override
    {
        for (Shader* shader : m_Shaders)
            DestroySingleObject(shader);
        m_BuiltinShaders.reset();
        ReleaseDefaultRuntime();
        if (m_MadeContext)
            DestroyGlobalPassContext();
        ClearLogMessageOnceHistory();
    }

    Shader* Load(TestShaderBuilder& builder)
    {
        m_Shaders.push_back(LoadShaderFromBytes(builder.Bytes()));
        return m_Shaders.back();
    }
    Shader* LoadBytes(const std::vector<uint8_t>& bytes)
    {
        m_Shaders.push_back(LoadShaderFromBytes(bytes));
        return m_Shaders.back();
    }

    // The built-in shaders from a resource file (the error shader as given, or the data folder's).
    void InstallErrorShader(std::vector<uint8_t> errorShader = {})
    {
        m_BuiltinShaders = std::make_unique<ScopedBuiltinShaders>(m_Folder, std::move(errorShader));
    }

    GfxDeviceNull m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope;
    ScopedGlobal<GlslGpuProgramFactory> m_Factory;
    ScopedGraphicsCapsCopy m_Caps;
    ScopedGlobal<int> m_BlobRenderer;
    PathNamePersistentManager m_PersistentManager;
    ScopedPersistentManager m_Installed;
    TemporaryFolder m_Folder;
    std::vector<Shader*> m_Shaders;
    std::unique_ptr<ScopedBuiltinShaders> m_BuiltinShaders;
    bool m_MadeContext = false;
};

// The first pass of the active sub-shader.
inline Pallastre::Pass* FirstPass(Shader* shader)
{
    Pallastre::RuntimeShader* runtime = shader->GetRuntime();
    if (runtime == nullptr || runtime->GetActiveSubShader() == nullptr || runtime->GetActiveSubShader()->passes.empty())
        return nullptr;
    return runtime->GetActiveSubShader()->passes[0];
}

inline ShaderKeywordSet Keywords(const std::vector<const char*>& names)
{
    ShaderKeywordSet set;
    for (const char* name : names)
        set.Enable(ShaderKeywordRegistry::GetIndex(name));
    return set;
}
