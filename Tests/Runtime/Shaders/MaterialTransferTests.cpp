// The stored material: round trips under every transfer kind, names sorted when written, tags by
// name, older sheets with name records, and damaged data that logs and still loads.
#include "MaterialTestSupport.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Runtime/ShaderData/ShaderTags.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <algorithm>
#include <string>

namespace
{
// Returns the offset of the first match, or npos when the text is absent. Callers add small
// offsets to the result to patch the stored bytes, so the text they look for must not occur
// earlier in the data.
size_t FindText(const std::vector<uint8_t>& bytes, const std::string& text)
{
    const auto it = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    return it == bytes.end() ? std::string::npos : static_cast<size_t>(it - bytes.begin());
}

class MaterialTransferTest : public MaterialTest
{
  protected:
    // Target for reads. It is produced without a shader and without any values set, so what a test
    // finds in it afterwards comes from the stored bytes.
    Material* Blank()
    {
        return Track(
            static_cast<Material*>(Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault)));
    }

    // A material with values in every map, a tag and a disabled pass.
    Material* Sample()
    {
        Material* material = NewMaterial(MakeShader());
        material->SetName("Sample");
        material->SetFloat(PropID("_Shininess"), 0.75f);
        material->SetFloat(PropID("_Cutoff"), 0.125f);
        material->SetColor(PropID("_SpecColor"), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
        // Goes into the texture map as the slot's scale and offset. The offset's x of 0.5 is the
        // part ExpectSample looks at.
        material->SetTextureScaleAndOffset(PropID("_MainTex"), Vector2f(2, 2), Vector2f(0.5f, 0));
        material->EnableKeyword("_EMISSION");
        material->SetTag(kShaderTagRenderType, ShaderTagRegistry::GetID("Opaque"));
        material->SetRenderQueue(2450);
        // Held as a tag ID in memory, although the stored form carries the pass name as text.
        material->GetSharedData()->disabledPasses.push_back(ShaderTagRegistry::GetID("SHADOWCASTER"));
        return material;
    }

    // Checks one value from each map and then the fields beside the maps. The lookups use at(), so
    // an entry lost in the round trip ends the test with an exception instead of being created
    // with a default.
    void ExpectSample(Material& material)
    {
        const TarvoPropertySheet& saved = material.GetSavedProperties();
        EXPECT_FLOAT_EQ(0.75f, saved.m_Floats.at(FastPropertyName("_Shininess")));
        EXPECT_FLOAT_EQ(0.125f, saved.m_Floats.at(FastPropertyName("_Cutoff")));
        EXPECT_FLOAT_EQ(0.3f, saved.m_Colors.at(FastPropertyName("_SpecColor")).b);
        EXPECT_FLOAT_EQ(0.5f, saved.m_TexEnvs.at(FastPropertyName("_MainTex")).m_Offset.x);
        EXPECT_EQ("_EMISSION", std::string(material.GetKeywordString().c_str()));
        EXPECT_EQ(2450, material.GetCustomRenderQueue());
        EXPECT_EQ(ShaderTagRegistry::GetID("Opaque"), material.GetTag(kShaderTagRenderType));
        // The size is asserted first because the next line indexes element 0. A failed assertion
        // leaves this helper only, not the calling test.
        ASSERT_EQ(1u, material.GetSharedData()->disabledPasses.size());
        EXPECT_EQ(ShaderTagRegistry::GetID("SHADOWCASTER"), material.GetSharedData()->disabledPasses[0]);
    }
};

TEST_F(MaterialTransferTest, RoundTripsUnderEveryReader)
{
    Material* sample = Sample();
    const std::vector<uint8_t> bytes = WriteStoredForm(*sample);
    // The tree is built from the same object as the bytes, so the two describe the same layout for
    // readers that go by a tree.
    const TypeTree tree = StoredTypeTree(*sample, "Material");
    // The helper gets a factory and a check instead of one material, so it can make its read
    // targets itself and check them with the same expectations.
    ExpectStoredRoundTrip(
        bytes, tree, [&] { return Blank(); }, [&](Material& read) { ExpectSample(read); });
}

TEST_F(MaterialTransferTest, NamesAreWrittenInByteOrderAndTagsByName)
{
    const std::vector<uint8_t> bytes = WriteStoredForm(*Sample());
    // Sample sets _Shininess before _Cutoff, so this order cannot come from insertion: 'C' (0x43)
    // sorts before 'S' (0x53).
    EXPECT_LT(FindText(bytes, "_Cutoff"), FindText(bytes, "_Shininess"));
    // The search for "_Color" cannot match inside "_SpecColor", where a 'c' and not an underscore
    // stands before "Color".
    EXPECT_LT(FindText(bytes, "_Color"), FindText(bytes, "_SpecColor"));
    // Key and value of a tag are both IDs in memory. Finding both texts, key first, shows that
    // they are stored as a pair of names.
    EXPECT_LT(FindText(bytes, "RenderType"), FindText(bytes, "Opaque"));
    EXPECT_NE(std::string::npos, FindText(bytes, "SHADOWCASTER"));
    // Companions are never written as colours.
    EXPECT_EQ(std::string::npos, FindText(bytes, "_MainTex_ST"));
}

TEST_F(MaterialTransferTest, RemapperVisitsShaderThenTextures)
{
    Material* material = Sample();
    // Only an instance ID is given, with a null texture pointer, so the remapper has to report the
    // ID kept in the slot.
    material->SetTexture(PropID("_MainTex"), 4321, nullptr);
    struct Collect : GenerateIDFunctor
    {
        // Returning the ID unchanged leaves the material's references as they were, so this
        // functor only observes.
        int32_t GenerateInstanceID(int32_t id, uint32_t) override
        {
            ids.push_back(id);
            return id;
        }
        // Kept in call order, which is what the check of shader first and texture second relies
        // on.
        std::vector<int32_t> ids;
    } collect;
    PPtrRemapper remapper(collect, 0, false);
    material->TransferPPtrRemapper(remapper);
    ASSERT_EQ(2u, collect.ids.size());
    EXPECT_EQ(material->GetShaderInstanceID(), collect.ids[0]);
    EXPECT_EQ(4321, collect.ids[1]);
}

// The layout before version 3: each name is a "FastPropertyName" record holding "name".
struct OldName
{
    core::string name;
    // The type name goes into the type tree, so it has to be the stored class name and not the
    // name of this struct.
    static const char* GetTypeString() { return "FastPropertyName"; }
    template <class TF> void Transfer(TF& t) { t.Transfer(name, "name", kAlignBytesFlag); }
    // Needed because OldName serves as a std::map key.
    bool operator<(const OldName& o) const { return name < o.name; }
};

struct OldTexEnv
{
    PPtr<Object> m_Texture;
    Vector2f m_Scale{1, 1}, m_Offset{0, 0};
    static const char* GetTypeString() { return "TarvoTexEnv"; }
    // The order of the calls is the order of the fields in the stored bytes.
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(m_Texture, "m_Texture");
        t.Transfer(m_Scale, "m_Scale");
        t.Transfer(m_Offset, "m_Offset");
    }
};

struct OldSheet
{
    std::map<OldName, OldTexEnv> m_TexEnvs;
    std::map<OldName, float> m_Floats;
    std::map<OldName, ColorRGBAf> m_Colors;
    static const char* GetTypeString() { return "TarvoPropertySheet"; }
    template <class TF> void Transfer(TF& t)
    {
        // Marks the sheet as version 2, below the version 3 at which names stopped being records.
        t.SetVersion(2);
        t.Transfer(m_TexEnvs, "m_TexEnvs");
        t.Transfer(m_Floats, "m_Floats");
        t.Transfer(m_Colors, "m_Colors");
    }
};

// Holds only a name, keywords and the old sheet. Tags, render queue and disabled passes are absent
// from both bytes and tree, and the read has to cope without them.
struct OldMaterial
{
    core::string m_Name = "Old";
    core::string m_ShaderKeywords = "FOG_LINEAR";
    OldSheet m_SavedProperties;
    static const char* GetTypeString() { return "Material"; }
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(6);
        t.Transfer(m_Name, "m_Name", kAlignBytesFlag);
        t.Transfer(m_ShaderKeywords, "m_ShaderKeywords", kAlignBytesFlag);
        t.Transfer(m_SavedProperties, "m_SavedProperties");
    }
};

TEST_F(MaterialTransferTest, VersionTwoSheetReadsLikeVersionThree)
{
    OldMaterial old;
    old.m_SavedProperties.m_Floats[OldName{"_Shininess"}] = 0.25f;
    old.m_SavedProperties.m_Colors[OldName{"_Color"}] = ColorRGBAf(1, 0, 0, 1);
    OldTexEnv slot;
    slot.m_Scale = Vector2f(3, 3);
    old.m_SavedProperties.m_TexEnvs[OldName{"_MainTex"}] = slot;
    LabelVector<uint8_t> out{LabelAllocator<uint8_t>(kMemDefault)};
    BinaryStreamWriter writer(0, out);
    writer.TransferRoot(old, "Material");
    TypeTree tree;
    // Runs the same Transfer functions as the writer, so the tree matches the bytes field for
    // field, name records included.
    GenerateTypeTree(old, "Material", tree, 0);

    Material* read = Blank();
    // The tolerant reader takes the stored layout from the tree. That is what lets it find a name
    // inside its record where the current layout has the plain name.
    ReadStoredForm(std::vector<uint8_t>(out.begin(), out.end()), *read, StoredReadKind::Tolerant, &tree);
    const TarvoPropertySheet& saved = read->GetSavedProperties();
    EXPECT_FLOAT_EQ(0.25f, saved.m_Floats.at(FastPropertyName("_Shininess")));
    EXPECT_FLOAT_EQ(1.0f, saved.m_Colors.at(FastPropertyName("_Color")).r);
    EXPECT_FLOAT_EQ(3.0f, saved.m_TexEnvs.at(FastPropertyName("_MainTex")).m_Scale.x);
    EXPECT_EQ("FOG_LINEAR", std::string(read->GetKeywordString().c_str()));
}

TEST_F(MaterialTransferTest, DuplicateNamesKeepTheFirst)
{
    Material* material = NewMaterial(MakeShader());
    // Drops the floats already in the sheet, so the two entries added next are the only ones
    // stored.
    material->GetSavedProperties().m_Floats.clear();
    material->GetSavedProperties().m_Floats[FastPropertyName("_Aa")] = 1.0f;
    material->GetSavedProperties().m_Floats[FastPropertyName("_Ab")] = 2.0f;
    std::vector<uint8_t> bytes = WriteStoredForm(*material);
    // Rename the second entry to the first one's name.
    const size_t second = FindText(bytes, "_Ab");
    ASSERT_NE(std::string::npos, second);
    // Offset 2 is the 'b' of "_Ab", so the entry becomes "_Aa". The length stays at three
    // characters, which keeps the length prefix and all later offsets valid.
    bytes[second + 2] = 'a';
    Material* read = Blank();
    ReadStoredForm(bytes, *read, StoredReadKind::Stream);
    ASSERT_EQ(1u, read->GetSavedProperties().m_Floats.count(FastPropertyName("_Aa")));
    // A value of 2.0 here would mean that the second entry had overwritten the first.
    EXPECT_FLOAT_EQ(1.0f, read->GetSavedProperties().m_Floats.at(FastPropertyName("_Aa")));
}

// Damaged files log one error and load without the damaged data.
// A stored keyword string naming more keywords than the registry holds loads; names past it get no
// bit. In a child: the registry is process-wide and keeps what it took.
TEST_F(MaterialTransferTest, StoredKeywordsPastTheRegistryLoad)
{
    // The stored text must still contain KW_STORED_299, so the string is written whole even though
    // the registry is full by then. After the read and OnAfterLoad, the first name has its bit and
    // the last has none. The child leaves through _exit(0), which the parent expects as its exit
    // code; a failed CHILD_CHECK must not get that far.
    EXPECT_EXIT(
        {
            ConsoleCapture quiet;
            std::string text;
            for (int i = 0; i < 300; ++i)
                text += (i == 0 ? "" : " ") + ("KW_STORED_" + std::to_string(i));
            Material* material = Sample();
            material->SetKeywordString(text.c_str());
            const std::vector<uint8_t> bytes = WriteStoredForm(*material);
            CHILD_CHECK(FindText(bytes, "KW_STORED_299") != std::string::npos);
            Material* read = Blank();
            ReadStoredForm(bytes, *read, StoredReadKind::Stream);
            read->OnAfterLoad(0);
            CHILD_CHECK(ShaderKeywordRegistry::GetCount() == kMaxShaderKeywords);
            CHILD_CHECK(read->IsKeywordEnabled("KW_STORED_0"));
            CHILD_CHECK(!read->IsKeywordEnabled("KW_STORED_299"));
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(MaterialTransferTest, HostileCountsAndCutFilesLogAndLoad)
{
    Material* material = Sample();
    material->GetSavedProperties().m_Floats[FastPropertyName("_Zz")] = 1.0f;
    const std::vector<uint8_t> bytes = WriteStoredForm(*material);
    // The float map's count sits before the first float name, "_Cutoff".
    const size_t name = FindText(bytes, "_Cutoff");
    ASSERT_NE(std::string::npos, name);
    std::vector<uint8_t> hugeCount = bytes;
    // The largest positive 32-bit integer, far more entries than the remaining bytes could hold.
    const uint32_t count = 0x7fffffffu;
    // Four bytes of map count and four bytes of name length precede the first name, so the count
    // starts 8 bytes before it.
    memcpy(hugeCount.data() + name - 8, &count, 4);
    // Ends the data after "_C", while the length prefix still promises the seven characters of
    // "_Cutoff".
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(name + 2));
    std::vector<uint8_t> hugeTags = bytes;
    const size_t tag = FindText(bytes, "RenderType");
    memcpy(hugeTags.data() + tag - 8, &count, 4);
    for (const std::vector<uint8_t>* damaged : {&hugeCount, &cut, &hugeTags})
    {
        Material* read = Blank();
        ConsoleCapture console;
        ReadStoredForm(*damaged, *read, StoredReadKind::Stream);
        EXPECT_NE(std::string::npos, console.Text().find("could not be read: its data is cut short"));
        // Expected for the damaged tag count as well, although the bytes of the float map itself
        // are intact in that copy.
        EXPECT_TRUE(read->GetSavedProperties().m_Floats.empty());
        // The load step has to get through whatever state the failed read left behind.
        read->OnAfterLoad(0);
    }
}
} // namespace
