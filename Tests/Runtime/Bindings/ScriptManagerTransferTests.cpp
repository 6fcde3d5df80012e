/*
 * Sends the script manager's two lists, script references and assembly names, through each kind of
 * transfer and compares the outcome with known values. The fixture borrows the world's own
 * manager, fills it with a small sample and puts the old lists back afterwards. The bytes from one
 * write feed the plain and version-tolerant readers directly and the swapped reader after a
 * big-endian conversion. Other tests check the stored type layout, the remapping of references and
 * a stream with a damaged count.
 */
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Bytes = LabelVector<uint8_t>;

// The world's manager with a list of its own for one test; the old lists come back afterwards.
class ScriptManagerTransfer : public QueryFixture
{
  protected:
    // The old lists are copied before Fill clears them. The sample has a negative ID and an empty
    // name in the middle, so signs and zero-length strings are part of each round trip.
    void SetUp() override
    {
        QueryFixture::SetUp();
        manager = &QueryWorld();
        savedScripts.assign(manager->GetScripts().begin(), manager->GetScripts().end());
        for (const core::string& n : manager->GetAssemblyNames())
            savedNames.push_back(n.c_str());
        Fill({1001, -7, 42}, {"TarvoEngine.dll", "", "Game.dll"});
    }
    void TearDown() override
    {
        // These pointers refer to the strings in savedNames, which must stay unchanged until Fill
        // has copied them into the manager.
        std::vector<const char*> names;
        for (const std::string& n : savedNames)
            names.push_back(n.c_str());
        Fill(savedScripts, names);
        QueryFixture::TearDown();
    }
    // Replaces both lists completely and keeps the given order, which the tests rely on when they
    // compare whole vectors.
    void Fill(const std::vector<int32_t>& scripts, const std::vector<const char*>& names)
    {
        manager->GetScripts().clear();
        for (int32_t id : scripts)
            manager->GetScripts().push_back(id);
        manager->GetAssemblyNames().clear();
        for (const char* n : names)
            manager->GetAssemblyNames().push_back(core::string(n));
    }
    // Returns a copy, so a result taken before a later Fill or read still holds the earlier
    // values.
    std::vector<int32_t> Scripts() const
    {
        return std::vector<int32_t>(manager->GetScripts().begin(), manager->GetScripts().end());
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const core::string& n : manager->GetAssemblyNames())
            out.push_back(n.c_str());
        return out;
    }
    Bytes Write(uint32_t flags = 0)
    {
        Bytes bytes;
        BinaryStreamWriter writer(flags, bytes);
        manager->TransferBinaryStreamWriter(writer);
        return bytes;
    }

    ScriptRuntimeManager* manager = nullptr;
    std::vector<int32_t> savedScripts;
    std::vector<std::string> savedNames;
};

// Reverses n bytes in place, which changes the byte order of one value of that size.
void SwapAt(Bytes& b, size_t at, size_t n)
{
    std::reverse(b.begin() + static_cast<ptrdiff_t>(at), b.begin() + static_cast<ptrdiff_t>(at + n));
}

// The big-endian form of a stream: every count, reference and length swapped in place.
Bytes Swapped(const Bytes& plain)
{
    Bytes b = plain;
    uint32_t scripts = 0;
    // Counts and lengths are read from the untouched input, since the copy already holds them in
    // swapped order.
    std::memcpy(&scripts, plain.data(), 4);
    SwapAt(b, 0, 4);
    size_t at = 4;
    // Each reference takes 12 bytes: a 4-byte value and an 8-byte one, which have to be swapped
    // separately.
    for (uint32_t i = 0; i < scripts; ++i, at += 12)
    {
        SwapAt(b, at, 4);
        SwapAt(b, at + 4, 8);
    }
    uint32_t names = 0;
    std::memcpy(&names, plain.data() + at, 4);
    SwapAt(b, at, 4);
    at += 4;
    for (uint32_t i = 0; i < names; ++i)
    {
        uint32_t length = 0;
        std::memcpy(&length, plain.data() + at, 4);
        SwapAt(b, at, 4);
        // Characters are padded to a multiple of four and are not swapped. "TarvoEngine.dll" has
        // 15, so it takes 4 + 16 = 20 bytes; the empty name takes 4 and "Game.dll" 12.
        at += 4 + ((length + 3) & ~3u);
    }
    // Shows that the walk understood the whole layout. For the sample that is 4 + 36 + 4 + 36 = 80
    // bytes.
    EXPECT_EQ(at, plain.size());
    return b;
}

struct AddHundred final : GenerateIDFunctor
{
    // IDs in the order they were offered, so a test can check which references were visited as
    // well as what became of them.
    std::vector<int32_t> seen;
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        seen.push_back(id);
        return id + 100;
    }
};
} // namespace

TEST_F(ScriptManagerTransfer, EveryReaderRestoresWhatTheWriterStored)
{
    const std::vector<int32_t> scripts = Scripts();
    const std::vector<std::string> names = Names();
    const Bytes plain = Write();
    const Bytes swapped = Swapped(plain);
    TypeTree tree;
    {
        TypeTreeBuilder builder(tree, 0);
        manager->TransferTypeTreeBuilder(builder);
    }

    auto readEach = [&](const char* what, auto read)
    {
        SCOPED_TRACE(what);
        // Puts different values in first, so a reader that did nothing, or added to the lists
        // instead of replacing them, would fail the comparison.
        Fill({5}, {"other"});
        read();
        EXPECT_EQ(Scripts(), scripts);
        EXPECT_EQ(Names(), names);
    };
    readEach("stream",
             [&]
             {
                 BinaryStreamReader reader(0);
                 MemoryRangeCacher source(plain.data(), plain.size(), "test");
                 reader.GetCursor().Begin(source, 0, plain.size());
                 manager->TransferBinaryStreamReader(reader);
                 // Ending exactly at the last byte shows that nothing was left unread.
                 EXPECT_EQ(reader.GetCursor().GetPosition(), plain.size());
             });
    readEach("swapped",
             [&]
             {
                 SwappedBinaryStreamReader reader(0);
                 MemoryRangeCacher source(swapped.data(), swapped.size(), "test");
                 reader.GetCursor().Begin(source, 0, swapped.size());
                 manager->TransferSwappedBinaryStreamReader(reader);
                 EXPECT_EQ(reader.GetCursor().GetPosition(), swapped.size());
             });
    readEach("version tolerant",
             [&]
             {
                 MemoryRangeCacher source(plain.data(), plain.size(), "test");
                 // This reader is guided by the type tree built above, which describes the same
                 // layout as the bytes it is given.
                 VersionTolerantReader reader(0, TypeTreeIterator(&tree, 0), source, 0, plain.size());
                 manager->TransferVersionTolerantReader(reader);
                 EXPECT_FALSE(reader.GetCursor().IsOutOfBounds());
             });
}

TEST_F(ScriptManagerTransfer, StoredLayoutIsASetOfScriptReferencesAndAVectorOfNames)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    manager->TransferTypeTreeBuilder(builder);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "ScriptRuntimeManager");
    EXPECT_EQ(root->m_Version, 2);
    TypeTreeIterator scripts = root.FindByPath("m_Scripts");
    ASSERT_FALSE(scripts.IsNull());
    EXPECT_STREQ(scripts.Type(), "set");
    // Containers are stored with an inner Array node whose "data" child describes one element,
    // hence the longer paths used below.
    TypeTreeIterator array = scripts.Children();
    ASSERT_FALSE(array.IsNull());
    EXPECT_STREQ(array.Type(), "Array");
    TypeTreeIterator data = root.FindByPath("m_Scripts.Array.data");
    ASSERT_FALSE(data.IsNull());
    EXPECT_STREQ(data.Type(), "PPtr<GameScript>");
    TypeTreeIterator names = root.FindByPath("m_AssemblyNames");
    ASSERT_FALSE(names.IsNull());
    EXPECT_STREQ(names.Type(), "vector");
    EXPECT_STREQ(root.FindByPath("m_AssemblyNames.Array.data").Type(), "string");

    // Three references of 12 bytes after the count, then the names.
    const Bytes bytes = Write();
    // The count fills the first four bytes and the first reference follows at offset 4, beginning
    // with its ID.
    uint32_t count = 0;
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(count, 3u);
    int32_t first = 0;
    std::memcpy(&first, bytes.data() + 4, 4);
    EXPECT_EQ(first, 1001);
}

TEST_F(ScriptManagerTransfer, RemapperVisitsAndRewritesEachScriptReference)
{
    AddHundred remap;
    {
        // With false the remapper only reports references: the IDs are offered, but the returned
        // values are not written back.
        PPtrRemapper visit(remap, 0, false);
        manager->TransferPPtrRemapper(visit);
    }
    EXPECT_EQ(remap.seen, (std::vector<int32_t>{1001, -7, 42}));
    EXPECT_EQ(Scripts(), (std::vector<int32_t>{1001, -7, 42}));
    PPtrRemapper rewrite(remap, 0, true);
    manager->TransferPPtrRemapper(rewrite);
    // Each ID grows by 100, so -7 becomes 93. The names are not references and stay as they were.
    EXPECT_EQ(Scripts(), (std::vector<int32_t>{1101, 93, 142}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"TarvoEngine.dll", "", "Game.dll"}));
}

TEST_F(ScriptManagerTransfer, DamagedCountsFailTheReadWithoutAHugeAllocation)
{
    Bytes bytes = Write();
    const uint32_t huge = 0x7fffffff;
    // Only the count is damaged. Taken at its word, it would ask for over two billion references
    // of 12 bytes each from an 80-byte stream.
    std::memcpy(bytes.data(), &huge, 4);
    ConsoleCapture console;
    BinaryStreamReader reader(0);
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(source, 0, bytes.size());
    manager->TransferBinaryStreamReader(reader);
    // Accepts either outcome: the cursor reports running out of bounds, or the list holds no more
    // entries than the stream has room for, here 80 / 12 = 6.
    EXPECT_TRUE(reader.GetCursor().IsOutOfBounds() || manager->GetScripts().size() <= bytes.size() / 12);
}
