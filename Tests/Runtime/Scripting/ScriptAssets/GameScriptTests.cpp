/*
 * Checks script assets: how they are stored and read back, how old data is converted, how they
 * share the cache of their class, and how they are found by name or class. The fixture makes
 * assets, names a class through Init and lets OnAfterLoad attach the cache. Storage tests write an
 * asset to bytes and pass those through the plain, byte-swapped and version-tolerant readers.
 * Assets, the list of initialized script IDs and the cache map are global state, so teardown
 * clears them after each test.
 */
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Scripting/GameScript.h"
#include "Runtime/Scripting/GameScriptCache.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Tests/Runtime/Scripting/ScriptAssets/ScriptAssetTestTypes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using Bytes = LabelVector<uint8_t>;

class GameScriptTest : public ScriptAssetFixture
{
  protected:
    GameScript* Make()
    {
        GameScript* s =
            static_cast<GameScript*>(Object::Produce(TypeOf<GameScript>(), 0, kMemBaseObject, kCreateObjectDefault));
        made.push_back(s);
        return s;
    }
    // Init sets the names and OnAfterLoad then attaches the cache for the named class; with mode 0
    // the cache is ready on return. The names must be set first, since the class is looked up from
    // them.
    GameScript* MakeNaming(const char* className, const char* ns, const char* assembly, uint32_t mode = 0)
    {
        GameScript* s = Make();
        s->Init(core::string(), className, ns, assembly, false);
        s->OnAfterLoad(mode);
        return s;
    }
    // Takes the asset out of the list first, so that TearDown does not destroy it a second time.
    // It must be in the list, because erasing the end iterator is undefined.
    void Destroy(GameScript* s)
    {
        made.erase(std::find(made.begin(), made.end(), s));
        DestroySingleObject(s);
    }
    // The assets go first because each one may hold a cache; a cache still held would outlive the
    // clearing of the map.
    void TearDown() override
    {
        for (GameScript* s : made)
            DestroySingleObject(s);
        made.clear();
        ClearInitializedScriptIDs();
        ClearScriptCaches();
    }
    // Produces only the raw field data. A reader that needs a layout description must be given a
    // type tree built separately.
    static Bytes Write(Object& o)
    {
        Bytes bytes;
        BinaryStreamWriter writer(0, bytes);
        o.TransferBinaryStreamWriter(writer);
        return bytes;
    }
    static void ExpectSameFields(const GameScript& a, const GameScript& b)
    {
        EXPECT_STREQ(a.GetName(), b.GetName());
        EXPECT_EQ(a.GetExecutionOrder(), b.GetExecutionOrder());
        EXPECT_EQ(0, memcmp(a.GetPropertiesHash().bytes, b.GetPropertiesHash().bytes, 16));
        EXPECT_EQ(a.GetScriptClassName(), b.GetScriptClassName());
        EXPECT_EQ(a.GetNamespace(), b.GetNamespace());
        EXPECT_EQ(a.GetAssemblyName(), b.GetAssemblyName());
        EXPECT_EQ(a.IsEditorScript(), b.IsEditorScript());
        // The text and the path are checked for being empty, not compared, because they are not
        // stored: a source with text still reads back without it.
        EXPECT_TRUE(b.GetScript().empty());
        EXPECT_TRUE(b.GetPathName().empty());
    }
    std::vector<GameScript*> made;
};

// Copies the bytes in the host's order and checks no bounds; four bytes must be available at the
// offset.
uint32_t Le32(const Bytes& b, size_t at)
{
    uint32_t v;
    memcpy(&v, b.data() + at, 4);
    return v;
}
// Reverses the four bytes at the offset in place, turning a little-endian word into a big-endian
// one.
void Swap32(Bytes& b, size_t at)
{
    std::swap(b[at], b[at + 3]);
    std::swap(b[at + 1], b[at + 2]);
}
// Rounds up to a multiple of 4: 5 becomes 8, 10 becomes 12, 19 becomes 20, and 12 stays 12.
size_t Aligned(size_t n)
{
    return (n + 3) & ~size_t(3);
}

// A script asset as stored by the oldest layout: the assembly named by an identifier.
struct OldGameScript
{
    core::string name = core::string("Old");
    int32_t order = 3;
    core::string className = core::string("Mover");
    core::string identifier;
    // Reports the type name of the real asset, so the generated tree reads as a stored script and
    // not as this helper struct.
    static const char* GetTypeString() { return "GameScript"; }
    template <typename TF> void Transfer(TF& t)
    {
        // Version 1 is what tells the reader that the data is old; current assets write version 4.
        // This layout has no namespace, hash or editor flag.
        t.SetVersion(1);
        t.Transfer(name, "m_Name");
        t.Transfer(order, "m_ExecutionOrder");
        t.Transfer(className, "m_ClassName");
        t.Transfer(identifier, "m_AssemblyIdentifier");
    }
};
} // namespace

TEST_F(GameScriptTest, StreamLayoutRoundTripsThroughEveryReader)
{
    GameScript* source = Make();
    source->SetName("Mover script");
    source->Init(core::string("ignored text"), "Mover", "Game.Logic", "Assembly-CSharp.dll", true);
    source->SetExecutionOrder(-42);
    SerializedHash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = uint8_t(0xA0 + i);
    source->SetPropertiesHash(hash);

    // With these values the order lies at 16, the hash at 20, the strings at 36, 48 and 64, and
    // the flag at 88, which makes 89 bytes in all.
    const Bytes bytes = Write(*source);
    // Name, order, hash, three aligned strings, then one byte for the flag (no alignment after it).
    size_t at = 0;
    // Collects the offsets of the 32-bit words, the four string lengths and the order, which are
    // later swapped to make the big-endian copy.
    std::vector<size_t> counts = {at};
    at += 4 + Aligned(strlen("Mover script"));
    counts.push_back(at); // the order
    EXPECT_EQ(uint32_t(-42), Le32(bytes, at));
    at += 4;
    EXPECT_EQ(0xA0, bytes[at]);
    EXPECT_EQ(0xAF, bytes[at + 15]);
    at += 16;
    for (const char* s : {"Mover", "Game.Logic", "Assembly-CSharp.dll"})
    {
        counts.push_back(at);
        EXPECT_EQ(strlen(s), Le32(bytes, at)) << s;
        EXPECT_EQ(0, memcmp(bytes.data() + at + 4, s, strlen(s))) << s;
        at += 4 + Aligned(strlen(s));
    }
    EXPECT_EQ(1, bytes[at]);
    ASSERT_EQ(at + 1, bytes.size());

    GameScript* plain = Make();
    BinaryStreamReader reader(0);
    MemoryRangeCacher readerSource(bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(readerSource, 0, bytes.size());
    plain->TransferBinaryStreamReader(reader);
    // The reader must end exactly at the last byte; stopping earlier would mean that a field or
    // some padding was skipped.
    EXPECT_EQ(bytes.size(), reader.GetCursor().GetPosition());
    ExpectSameFields(*source, *plain);

    // Only the five collected words change. Characters, hash bytes and the flag are single bytes
    // and read the same in either byte order.
    Bytes big = bytes;
    for (size_t c : counts)
        Swap32(big, c);
    GameScript* swapped = Make();
    SwappedBinaryStreamReader swappedReader(0);
    MemoryRangeCacher swappedSource(big.data(), big.size(), "test");
    swappedReader.GetCursor().Begin(swappedSource, 0, big.size());
    swapped->TransferSwappedBinaryStreamReader(swappedReader);
    ExpectSameFields(*source, *swapped);

    // The tree describes the layout the bytes were written with, and the tolerant reader walks it
    // to find each field.
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    source->TransferTypeTreeBuilder(builder);
    GameScript* tolerant = Make();
    MemoryRangeCacher tolerantSource(bytes.data(), bytes.size(), "test");
    VersionTolerantReader tolerantReader(0, TypeTreeIterator(&tree, 0), tolerantSource, 0, bytes.size());
    tolerant->TransferVersionTolerantReader(tolerantReader);
    ExpectSameFields(*source, *tolerant);

    GameScript* tolerantSwapped = Make();
    MemoryRangeCacher tolerantSwappedSource(big.data(), big.size(), "test");
    // Uses the same tree as before, because the byte order concerns only the stored data and is
    // given by the flag.
    VersionTolerantReader tolerantSwappedReader(kSwapEndianess, TypeTreeIterator(&tree, 0), tolerantSwappedSource, 0,
                                                big.size());
    tolerantSwapped->TransferVersionTolerantReader(tolerantSwappedReader);
    ExpectSameFields(*source, *tolerantSwapped);
}

TEST_F(GameScriptTest, TypeTreeIsVersionFourWithTheStoredFieldsInOrder)
{
    GameScript* s = Make();
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    s->TransferTypeTreeBuilder(builder);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ("GameScript", root.Type());
    EXPECT_EQ(4, root->m_Version);
    struct Expected
    {
        const char* name;
        const char* type;
        uint32_t meta;
    } expected[] = {
        {"m_Name", "string", kNotEditableMetaFlag},
        {"m_ExecutionOrder", "int", 0x10},
        {"m_PropertiesHash", "Hash128", 0x10},
        {"m_ClassName", "string", 0x10},
        {"m_Namespace", "string", 0x10},
        {"m_AssemblyName", "string", 0x10},
        {"m_IsEditorScript", "bool", kNotEditableMetaFlag},
    };
    TypeTreeIterator child = root.Children();
    for (const Expected& e : expected)
    {
        ASSERT_FALSE(child.IsNull()) << e.name;
        EXPECT_STREQ(e.name, child.Name());
        EXPECT_STREQ(e.type, child.Type()) << e.name;
        // The alignment flags are masked out because they depend on the kind of field; what
        // remains is the meta flag the test is about.
        EXPECT_EQ(e.meta, child->m_MetaFlag & ~uint32_t(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag)) << e.name;
        child = child.Next();
    }
    EXPECT_TRUE(child.IsNull()) << "the text asset's own fields are not stored";
    // The hash is stored as sixteen separately named bytes, so the last one is reached as
    // bytes[15], while a string's characters sit below an Array node.
    EXPECT_STREQ("UInt8", root.FindByPath("m_PropertiesHash.bytes[15]").Type());
    EXPECT_STREQ("char", root.FindByPath("m_AssemblyName.Array.data").Type());
}

TEST_F(GameScriptTest, OldAssetsConvertTheirAssemblyIdentifier)
{
    struct Case
    {
        const char* identifier;
        const char* assembly;
        const char* ns;
    } cases[] = {
        {"Tarvo Engine Special", "TarvoEngine.dll", "TarvoEngine"},
        {"Tarvo Editor Special", "TarvoEditor.dll", "TarvoEditor"},
        {"Game", "Assembly - Game.dll", "kept"},
        {"tarvo engine special", "Assembly - tarvo engine special.dll", "kept"},
    };
    // The two special identifiers are matched with exact case and set both assembly and namespace.
    // Other text is wrapped, so "Game" becomes "Assembly - Game.dll", and the lower-case spelling
    // takes that path too.
    for (const Case& c : cases)
    {
        OldGameScript stored;
        stored.identifier = c.identifier;
        TypeTree tree;
        GenerateTypeTree(stored, "GameScript", tree, 0);
        Bytes bytes;
        BinaryStreamWriter writer(0, bytes);
        writer.TransferRoot(stored, "GameScript");

        GameScript* s = Make();
        // Fills the target beforehand to show what the read touches: "before.dll" must be
        // replaced, while "kept" survives unless a special identifier sets the namespace.
        s->Init(core::string(), "before", "kept", "before.dll", false);
        MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
        VersionTolerantReader reader(0, TypeTreeIterator(&tree, 0), source, 0, bytes.size());
        s->TransferVersionTolerantReader(reader);
        EXPECT_STREQ(c.assembly, s->GetAssemblyName().c_str()) << c.identifier;
        EXPECT_STREQ(c.ns, s->GetNamespace().c_str()) << c.identifier;
        EXPECT_STREQ("Mover", s->GetScriptClassName().c_str());
        EXPECT_EQ(3, s->GetExecutionOrder());
        EXPECT_STREQ("Old", s->GetName());
    }
}

TEST_F(GameScriptTest, AssetsOfOneClassShareOneCache)
{
    GameScript* a = MakeNaming("Mover", "", "Assembly-CSharp.dll");
    GameScript* b = MakeNaming("Mover", "", "Assembly-CSharp.dll");
    ASSERT_NE(nullptr, a->GetScriptCache());
    EXPECT_EQ(a->GetScriptCache(), b->GetScriptCache());
    EXPECT_EQ(&ScriptAssetTest::Mover::s_Type, a->GetClass());
    EXPECT_EQ(kScriptTypeBehaviour, a->GetScriptType());
    GameScriptCache* shared = a->GetScriptCache();
    EXPECT_EQ(3, shared->refCount.load()) << "the map and two assets";

    // The other asset and the map still hold the cache while this one rebuilds, so the class keeps
    // the same object and its pointer stays valid.
    b->RebuildScriptCache();
    EXPECT_EQ(shared, b->GetScriptCache()) << "a rebuild keeps the class's cache";
    // Drops the count from 3 to 2. Destroying an asset gives back only its own reference and must
    // not tear down methods the other one uses.
    Destroy(a);
    EXPECT_EQ(shared, b->GetScriptCache());
    EXPECT_EQ(shared, FindScriptCache(&ScriptAssetTest::Mover::s_Type));
    EXPECT_FALSE(shared->GetMethod(kScriptMessageUpdate).IsNull()) << "the survivor's cache is still whole";
    Destroy(b);
    EXPECT_EQ(nullptr, FindScriptCache(&ScriptAssetTest::Mover::s_Type)) << "freed with its last holder";
}

TEST_F(GameScriptTest, CacheFollowsTheLoadModesAndTheNamedClass)
{
    // The mode is a set of bits; bit 2 postpones the cache, and PrepareLoadedData builds it later
    // from the names already stored.
    GameScript* skipped = MakeNaming("Mover", "", "Assembly-CSharp.dll", 2 | 4);
    EXPECT_EQ(nullptr, skipped->GetScriptCache()) << "mode 2 does not build the cache";
    EXPECT_EQ(kScriptTypeNotInitialized, skipped->GetScriptType());
    EXPECT_EQ(nullptr, skipped->GetClass());
    skipped->PrepareLoadedData();
    EXPECT_EQ(&ScriptAssetTest::Mover::s_Type, skipped->GetClass());

    struct Case
    {
        const char* className;
        const char* ns;
        const char* assembly;
        int32_t kind;
    } cases[] = {
        {"Derived", "Game", "Assembly-CSharp.dll", kScriptTypeBehaviour},
        {"Derived", "", "Assembly-CSharp.dll", kScriptTypeMissing},
        {"Derived", "Game", "Other.dll", kScriptTypeMissing},
        {"Settings", "Game", "Assembly-CSharp.dll", kScriptTypeScriptableObject},
        {"String", "System", "mscorlib.dll", kScriptTypeNotDerived},
        {"Object", "TarvoEngine", "TarvoEngine.dll", kScriptTypeNotDerived},
    };
    // Name, namespace and assembly must all match: Derived is missing as soon as its namespace is
    // empty or the assembly is another one. A class that is found but has the wrong base is a
    // different result from a missing one.
    for (const Case& c : cases)
        EXPECT_EQ(c.kind, MakeNaming(c.className, c.ns, c.assembly)->GetScriptType()) << c.className << c.assembly;

    GameScript* s = Make();
    s->Init(core::string(), "Derived", "Game", "Assembly-CSharp.dll", false);
    s->RebuildScriptCache();
    // Releases the cache early, so ReleaseBeforeDestroy and the later destruction must cope with
    // an asset that no longer holds one.
    s->ReleaseScriptCache();
    EXPECT_EQ(nullptr, s->GetScriptCache());
    s->ReleaseBeforeDestroy();
}

TEST_F(GameScriptTest, FullClassNamesAndLookupsByName)
{
    GameScript* tools = MakeNaming("Named", "Tools", "Assembly-CSharp.dll");
    GameScript* game = MakeNaming("Named", "Game", "Assembly-CSharp.dll");
    GameScript* bare = MakeNaming("Mover", "", "Assembly-CSharp.dll");
    EXPECT_STREQ("Tools.Named", tools->GetScriptFullClassName().c_str());
    EXPECT_STREQ("Mover", bare->GetScriptFullClassName().c_str());

    // A dotted name has to match both namespace and class, whereas a bare name matches a class in
    // any namespace.
    EXPECT_EQ(game, FindScriptByClassName("Game.Named"));
    EXPECT_EQ(tools, FindScriptByClassName("Tools.Named"));
    // Which of the two has the lower ID depends on how IDs were handed out, so the expected winner
    // is computed here.
    GameScript* lowerID = tools->GetInstanceID() < game->GetInstanceID() ? tools : game;
    EXPECT_EQ(lowerID, FindScriptByClassName("Named")) << "the first in instance-ID order";
    EXPECT_EQ(bare, FindScriptByClassName("Mover"));
    EXPECT_EQ(bare, FindScriptByClassName(".Mover")) << "an empty namespace part matches the empty namespace";
    EXPECT_EQ(nullptr, FindScriptByClassName(".Named"));
    EXPECT_EQ(nullptr, FindScriptByClassName("Other.Named"));
    EXPECT_EQ(nullptr, FindScriptByClassName("Missing"));
    EXPECT_EQ(nullptr, FindScriptByClassName(nullptr));
    // The lookup by class separates the two assets called "Named" by namespace, and a class no
    // asset names gives null.
    EXPECT_EQ(game, FindScriptByClass(&ScriptAssetTest::GameNamedScript::s_Type));
    EXPECT_EQ(nullptr, FindScriptByClass(&ScriptAssetTest::Early::s_Type));

    size_t count = 0;
    const int32_t* ids = GetInitializedScriptIDs(&count);
    ASSERT_EQ(3u, count);
    EXPECT_TRUE(std::is_sorted(ids, ids + count));
    // A second Init of the same asset must find its ID already listed, so the count stays at 3.
    tools->Init(core::string(), "Named", "Tools", "Assembly-CSharp.dll", false);
    GetInitializedScriptIDs(&count);
    EXPECT_EQ(3u, count) << "no duplicates";

    Destroy(lowerID);
    EXPECT_EQ(lowerID == tools ? game : tools, FindScriptByClassName("Named"))
        << "an ID that no longer resolves is skipped";
}

TEST_F(GameScriptTest, ScriptAssetsAreMadeForClassesWithoutOne)
{
    EXPECT_EQ(nullptr, FindScriptByClass(&ScriptAssetTest::Derived::s_Type));
    GameScript* made = CreateGameScriptForClass(&ScriptAssetTest::Derived::s_Type);
    ASSERT_NE(nullptr, made);
    // The local variable hides the fixture's list, hence the explicit this. The new asset has to
    // be added by hand, as only listed assets are destroyed in TearDown.
    this->made.push_back(made);
    EXPECT_NE(0, made->GetInstanceID());
    EXPECT_STREQ("Derived", made->GetScriptClassName().c_str());
    EXPECT_STREQ("Game", made->GetNamespace().c_str());
    EXPECT_STREQ("Assembly-CSharp.dll", made->GetAssemblyName().c_str());
    EXPECT_FALSE(made->IsEditorScript());
    EXPECT_EQ(&ScriptAssetTest::Derived::s_Type, made->GetClass());
    // The new asset is known to both lookups at once, without a separate Init or load step by the
    // caller.
    EXPECT_EQ(made, FindScriptByClass(&ScriptAssetTest::Derived::s_Type));
    EXPECT_EQ(made, FindScriptByClassName("Game.Derived"));
}
