// Finding shaders by name, old names, the stored map and references resolved through it.
#include "ShaderRuntimeTestSupport.h"

namespace
{

// The mapper is made by hand and put into the kScriptMapper slot, for code that looks the manager
// up instead of being given it, as shader loading does in the last test.
class ScriptMapperTest : public ShaderRuntimeTest
{
  protected:
    ScriptMapperTest()
        : m_Mapper(static_cast<ScriptMapper*>(
              Object::Produce(TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault))),
          m_Slot(kScriptMapper, m_Mapper)
    {
    }
    ~ScriptMapperTest() override { DestroySingleObject(m_Mapper); }

    // Loading does not list the shader in the mapper; each test calls AddShader itself and so
    // picks the name and the moment.
    Shader* LoadNamed(const char* name)
    {
        TestShaderBuilder b(name);
        SerializedPass p = MakeTestPass("P", "ForwardBase");
        b.AddProgramPair(p, kGood);
        b.AddSubShader({p});
        return Load(b);
    }

    ScriptMapper* m_Mapper;
    ScopedManagerSlot m_Slot;
};

std::vector<uint8_t> WriteMapper(ScriptMapper& mapper, uint32_t flags)
{
    LabelVector<uint8_t> out{LabelAllocator<uint8_t>(kMemDefault)};
    BinaryStreamWriter writer(flags, out);
    mapper.TransferBinaryStreamWriter(writer);
    return std::vector<uint8_t>(out.begin(), out.end());
}

// Beyond filling the mapper it checks that the read took exactly the given bytes, so a field that
// is skipped or read too wide fails even when the values look right.
void ReadMapper(ScriptMapper& mapper, std::vector<uint8_t> bytes, uint32_t flags)
{
    MemoryRangeCacher source(bytes.data(), bytes.size(), "script-mapper-test");
    BinaryStreamReader reader(flags);
    reader.GetCursor().Begin(source, 0, bytes.size());
    mapper.TransferBinaryStreamReader(reader);
    EXPECT_FALSE(reader.GetCursor().IsOutOfBounds());
    EXPECT_EQ(bytes.size(), reader.GetCursor().GetPosition());
}

// Appends the four bytes in the machine's own order.
void PutWord(std::vector<uint8_t>& out, uint32_t v)
{
    out.insert(out.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
}
} // namespace

TEST(ScriptMapperNames, OldNamesHaveTheirCurrentNames)
{
    struct Case
    {
        const char* oldName;
        const char* current;
    };
    // Letter case and a trailing space count, so "diffuse" and "Diffuse " are unknown, while forms
    // with a leading space are known too. A current name is not an old one: null means that there
    // is no newer name.
    const Case cases[] = {
        {"Diffuse", "Legacy Shaders/Diffuse"},
        {" Diffuse", "Legacy Shaders/Diffuse"},
        {"Transparent/Cutout/Bumped Diffuse", "Legacy Shaders/Transparent/Cutout/Bumped Diffuse"},
        {"RenderFX/Skybox", "Skybox/6 Sided"},
        {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
        {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
        {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
        {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
        {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
        {"diffuse", nullptr},
        {"Legacy Shaders/Diffuse", nullptr},
        {"Diffuse ", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.oldName);
        const char* found = FindNewShaderName(c.oldName);
        if (c.current == nullptr)
        {
            EXPECT_EQ(nullptr, found);
        }
        else
        {
            EXPECT_STREQ(c.current, found);
        }
    }
}

TEST_F(ScriptMapperTest, FindsShadersByNameAndByOldName)
{
    Shader* diffuse = LoadNamed("Legacy Shaders/Diffuse");
    m_Mapper->AddShader(diffuse->GetInstanceID(), "Legacy Shaders/Diffuse");
    EXPECT_EQ(diffuse, m_Mapper->FindShader("Legacy Shaders/Diffuse"));
    // FindShader also tries the current name that belongs to an old one. FindShaderByName compares
    // only with the listed names, so "Diffuse" gives it nothing.
    EXPECT_EQ(diffuse, m_Mapper->FindShader("Diffuse"));
    EXPECT_EQ(diffuse, m_Mapper->FindShader(" Diffuse"));
    EXPECT_EQ(nullptr, m_Mapper->FindShaderByName("Diffuse"));
    EXPECT_EQ(nullptr, m_Mapper->FindShader("Specular"));
    m_Mapper->AddShader(999999, "Gone"); // a shader that cannot be loaded is skipped
    EXPECT_EQ(nullptr, m_Mapper->FindShader("Gone"));
    // Names that the one asked for begins, or that begin with it, are other names.
    Shader* longer = LoadNamed("Legacy Shaders/Diffuse Fast");
    m_Mapper->AddShader(longer->GetInstanceID(), "Legacy Shaders/Diffuse Fast");
    Shader* shorter = LoadNamed("Legacy Shaders/Diff");
    m_Mapper->AddShader(shorter->GetInstanceID(), "Legacy Shaders/Diff");
    EXPECT_EQ(diffuse, m_Mapper->FindShaderByName("Legacy Shaders/Diffuse"));
    EXPECT_EQ(longer, m_Mapper->FindShaderByName("Legacy Shaders/Diffuse Fast"));
    EXPECT_EQ(shorter, m_Mapper->FindShaderByName("Legacy Shaders/Diff"));
    EXPECT_EQ(nullptr, m_Mapper->FindShaderByName("Legacy Shaders/Diffuse F"));
}

TEST_F(ScriptMapperTest, LaterShadersWinUnlessEngineInternal)
{
    // Equal names keep the map's order, which is the order of instance IDs.
    Shader* a = LoadNamed("Test/Same");
    Shader* b = LoadNamed("Test/Same");
    // The two are sorted by ID here, so the test does not depend on the order in which loading
    // gives out IDs.
    Shader* earlier = a->GetInstanceID() < b->GetInstanceID() ? a : b;
    Shader* later = earlier == a ? b : a;
    Shader* internal = LoadNamed("Test/Same");
    internal->SetHideFlags(61);
    m_Mapper->AddShader(internal->GetInstanceID(), "Test/Same");
    EXPECT_EQ(internal, m_Mapper->FindShaderByName("Test/Same")) << "alone, an internal shader is found";
    // The internal shader stays listed but gives way to ordinary ones; among those, the one with
    // the higher instance ID wins.
    m_Mapper->AddShader(a->GetInstanceID(), "Test/Same");
    m_Mapper->AddShader(b->GetInstanceID(), "Test/Same");
    EXPECT_EQ(later, m_Mapper->FindShaderByName("Test/Same")) << "an internal shader does not replace one found";
    // The map has one entry per instance ID, so this second name is ignored and not added as an
    // alias.
    m_Mapper->AddShader(earlier->GetInstanceID(), "Other");
    EXPECT_EQ(nullptr, m_Mapper->FindShaderByName("Other")) << "a listed shader keeps its first name";
}

TEST_F(ScriptMapperTest, StoredMapsKeepTheFirstNameOfAShader)
{
    Shader* shader = LoadNamed("Test/Stored");
    // Two pairs for one shader: the count, then per pair the reference (file ID as instance ID
    // without remapping, path ID) and the name.
    const auto pairs = [&](std::vector<const char*> names)
    {
        std::vector<uint8_t> bytes;
        PutWord(bytes, static_cast<uint32_t>(names.size()));
        for (const char* name : names)
        {
            PutWord(bytes, static_cast<uint32_t>(shader->GetInstanceID()));
            PutWord(bytes, 0);
            PutWord(bytes, 0);
            PutWord(bytes, static_cast<uint32_t>(strlen(name)));
            bytes.insert(bytes.end(), name, name + strlen(name));
            // Padding is counted from the start of the stream, which works because all that
            // precedes the name is a multiple of four bytes.
            while (bytes.size() % 4)
                bytes.push_back(0);
        }
        bytes.push_back(1); // m_PreloadShaders, without padding
        return bytes;
    };
    // Both pairs carry the same ID, so the second finds its entry taken and is dropped, though its
    // bytes are still consumed. Writing the map back therefore gives the stream for "First" alone.
    ReadMapper(*m_Mapper, pairs({"First", "Second"}), 0);
    ASSERT_EQ(1u, m_Mapper->GetShaders().size());
    EXPECT_EQ("First", std::string(m_Mapper->GetShaders().begin()->second.c_str()));
    EXPECT_EQ(shader, m_Mapper->FindShaderByName("First"));
    EXPECT_EQ(nullptr, m_Mapper->FindShaderByName("Second"));
    EXPECT_TRUE(m_Mapper->m_PreloadShaders);
    EXPECT_EQ(pairs({"First"}), WriteMapper(*m_Mapper, 0));
}

TEST_F(ScriptMapperTest, TheShaderMapIsSkippedUnlessPreloadedWithTheFlag)
{
    Shader* shader = LoadNamed("Test/Flag");
    m_Mapper->AddShader(shader->GetInstanceID(), "Test/Flag");
    const uint32_t kSkipFlag = 0x02000000u;
    // The mapper is not preloading, so with this flag the map and even its count are left out, and
    // the one byte is m_PreloadShaders.
    EXPECT_EQ(std::vector<uint8_t>{0}, WriteMapper(*m_Mapper, kSkipFlag));
    // The mapper is still not preloading when this read starts, so the map is passed over and the
    // single byte is taken as the flag.
    ReadMapper(*m_Mapper, {1}, kSkipFlag);
    EXPECT_EQ(1u, m_Mapper->GetShaders().size()) << "not read";
    EXPECT_TRUE(m_Mapper->m_PreloadShaders);
    // The byte read above turned preloading on, so the same flag no longer leaves out the map. The
    // order of these steps matters.
    EXPECT_GT(WriteMapper(*m_Mapper, kSkipFlag).size(), 1u) << "a preloading mapper writes its shaders";
}

TEST_F(ScriptMapperTest, UnbakedShadersResolveReferencesThroughTheMapper)
{
    Shader* base = LoadNamed("Legacy Shaders/VertexLit");
    // Must be listed before Load below, because the fallback is looked up during loading.
    m_Mapper->AddShader(base->GetInstanceID(), "Legacy Shaders/VertexLit");
    TestShaderBuilder b("Test/Unbaked");
    SerializedPass p = MakeTestPass("P", "ForwardBase");
    b.AddProgramPair(p, kGood);
    b.AddSubShader({p});
    // An old name with a leading space, which leads to the listed "Legacy Shaders/VertexLit".
    b.Parsed().m_FallbackName = " VertexLit";
    b.AddDependency(424242); // dropped: only baked shaders keep their stored list
    b.SetBaked(false);
    Shader* shader = Load(b);
    // One sub-shader is the shader's own and the other comes from the fallback.
    ASSERT_EQ(2u, shader->GetRuntime()->subShaders.size());
    // The stored 424242 is gone, and the single entry is the fallback found by name while loading.
    ASSERT_EQ(1u, shader->GetDependencies().size());
    EXPECT_EQ(base->GetInstanceID(), shader->GetDependencies()[0].instanceID);
}
