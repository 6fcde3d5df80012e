// Which fields of a script class are serialized, the depth limit, and the cached command lists.
#include "Runtime/Scripting/GameScriptCache.h"
#include "Runtime/Scripting/Serialization/ManagedCommandList.h"
#include "Runtime/Scripting/Serialization/ManagedTransfer.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Scripting/Serialization/SerializationTestTypes.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace SerTest;

namespace
{
class ManagedFieldWalk : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        EnsureSerializationWorld();
        HookLog().clear();
    }
};

// "name" per field command, "<" / ">" for the before/after hooks, "[n]" after a command that owns
// a span of n commands.
std::string Describe(const ManagedCommandList& list)
{
    std::string text;
    for (const ManagedTransferCommand& c : list.commands)
    {
        if (!text.empty())
            text += " ";
        if (c.beforeSerialize)
            text += "<";
        else if (c.afterDeserialize)
            text += ">";
        else
            text += c.info.name;
        if (c.subCommandCount)
            text += "[" + std::to_string(c.subCommandCount) + "]";
    }
    return text;
}

std::string ListOf(const qv::TypeInfo& klass, ManagedCommandKey key = {kManagedSlotStreamReader, 0})
{
    ManagedCommandList list;
    BuildManagedCommandList(&klass, key, list);
    return Describe(list);
}

const ManagedTransferCommand* FindCommand(const ManagedCommandList& list, const char* name)
{
    for (const ManagedTransferCommand& c : list.commands)
        if (c.info.name != nullptr && std::string(c.info.name) == name)
            return &c;
    return nullptr;
}

size_t CountOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
} // namespace

TEST_F(ManagedFieldWalk, FieldRulesChooseTheSerializedFields)
{
    ConsoleCapture console;
    ManagedCommandList list;
    BuildManagedCommandList(&RuleSubject::s_Type, {kManagedSlotStreamReader, 0}, list);
    // Refused: private without [SerializeField], [NonSerialized], static, readonly, a name with '.',
    // delegates, dictionaries, abstract, non-[Serializable] and generic classes, System.Object,
    // jagged arrays, lists of lists, 64-bit enums, a class field typed with its own class. Node's
    // own self-typed field is refused inside its span.
    EXPECT_EQ(Describe(list), "pub privSer node[1] value ints intList mode modes go flag letter");
    EXPECT_NE(console.Text().find("Unsupported enum type 'SerTest.LongMode' used for field 'longMode' in class "
                                  "'RuleSubject'"),
              std::string::npos)
        << console.Text();

    const ManagedTransferCommandTable& table = *GetManagedTransferCommandTable(kManagedSlotStreamReader);
    const ManagedTransferEntry* byteEntry = FindManagedTransferEntry(table, &qv::g_ByteType, nullptr);
    ASSERT_NE(byteEntry, nullptr);
    EXPECT_EQ(FindCommand(list, "mode")->callback, byteEntry->transfer) << "an enum over a byte is a byte";
    EXPECT_EQ(FindCommand(list, "modes")->elementCallback, byteEntry->transferArray);
    EXPECT_EQ(FindCommand(list, "ints")->callback, table.collectionCallback);
    EXPECT_EQ(FindCommand(list, "go")->callback, table.objectReference.transfer);
    EXPECT_EQ(FindCommand(list, "flag")->info.metaFlags, 0x100u);
    EXPECT_EQ(FindCommand(list, "letter")->info.metaFlags, 0x2000000u);

    // [SerializePrivateVariables] takes private fields, still not [NonSerialized] ones.
    EXPECT_EQ(ListOf(PrivateAll::s_Type), "hidden");
    // A script class: the walk stops at the script base class.
    EXPECT_EQ(ListOf(ScriptSubject::s_Type), "health title weights item[2] x name");
}

TEST_F(ManagedFieldWalk, WorkedExampleYieldsItsCommands)
{
    ManagedCommandList list;
    BuildManagedCommandList(&Example::s_Type, {kManagedSlotStreamReader, 0}, list);
    EXPECT_EQ(Describe(list), "< a items[2] x name tex >");
    ASSERT_EQ(list.commands.size(), 7u);
    EXPECT_STREQ(list.commands[2].elementClassName, "Item");
    const ManagedTransferCommandTable& table = *GetManagedTransferCommandTable(kManagedSlotStreamReader);
    EXPECT_EQ(list.commands[2].elementCallback, table.nestedClassArray);
    EXPECT_EQ(list.commands[5].callback, table.objectReference.transfer);
    // References only: the items hold nothing that can be a reference.
    EXPECT_EQ(ListOf(Example::s_Type, {kManagedSlotRemapper, 1}), "< tex >");
    EXPECT_EQ(ListOf(Item::s_Type, {kManagedSlotRemapper, 1}), "");
    EXPECT_EQ((ManagedCommandKey{kManagedSlotRemapper, 1}.Packed()), 263);
}

TEST_F(ManagedFieldWalk, CompositionCycleWarnsOnceAtItsDepthLimit)
{
    ConsoleCapture console;
    const std::string text = ListOf(CycleHolder::s_Type);
    const std::string log = console.Text();
    EXPECT_EQ(CountOf(log, "Serialization depth limit 7 exceeded at 'SerTest::CycleB.a'"), 1u) << log;
    const std::string listing = "8: SerTest::CycleB.a\n7: SerTest::CycleA.b\n6: SerTest::CycleB.a\n"
                                "5: SerTest::CycleA.b\n4: SerTest::CycleB.a\n3: SerTest::CycleA.b\n"
                                "2: SerTest::CycleB.a\n1: SerTest::CycleA.b\n0: SerTest::CycleHolder.a\n";
    EXPECT_NE(log.find("Serialization hierarchy:\n" + listing), std::string::npos) << log;
    // Everything above the limit is still transferred.
    EXPECT_EQ(text, "before a[7] b[6] a[5] b[4] a[3] b[2] a[1] b after");

    // The class's cache logs it once for all its lists.
    GameScriptCache* cache = GetOrCreateScriptCache(&CycleHolder::s_Type, nullptr, 0);
    ASSERT_NE(cache, nullptr);
    ConsoleCapture cacheConsole;
    EXPECT_NE(GetCachedManagedCommandList(cache, {kManagedSlotWriter, 0}), nullptr);
    EXPECT_NE(GetCachedManagedCommandList(cache, {kManagedSlotTypeTree, 0}), nullptr);
    EXPECT_EQ(GetCachedManagedCommandList(cache, {kManagedSlotSwappedReader, 0}), nullptr) << "never cached";
    EXPECT_EQ(CountOf(cacheConsole.Text(), "Serialization depth limit"), 1u) << cacheConsole.Text();
    cache->AddRef();
    cache->Release(); // drops the map's entry: the cache and its lists go
}

TEST_F(ManagedFieldWalk, TwoThreadsTransferringFirstInstancesEndWithOneCache)
{
    const uint64_t lossesBefore = GetManagedCommandCacheRaceLosses();
    for (int round = 0; round < 40; ++round)
    {
        GameScriptCache* cache = GetOrCreateScriptCache(&Twenty::s_Type, nullptr, 0);
        ASSERT_NE(cache, nullptr);
        ASSERT_EQ(cache->commandLists.load(), nullptr);
        qv::Ref<Twenty> a = qv::New<Twenty>();
        qv::Ref<Twenty> b = qv::New<Twenty>();
        a->f0 = 1;
        b->f0 = 2;
        std::atomic<int> ready{0};
        LabelVector<uint8_t> bytes[2];
        const void* seen[2] = {};
        auto run = [&](int i, System::Object* instance)
        {
            qv::AttachCurrentThread();
            ready.fetch_add(1);
            while (ready.load() < 2)
            {
            }
            BinaryStreamWriter writer(0, bytes[i]);
            TransferManagedObject(writer, instance, &Twenty::s_Type, cache);
            seen[i] = GetCachedManagedCommandList(cache, {kManagedSlotWriter, 0});
            qv::DetachCurrentThread();
        };
        std::thread t0(run, 0, a.get());
        std::thread t1(run, 1, b.get());
        t0.join();
        t1.join();
        EXPECT_NE(cache->commandLists.load(), nullptr);
        EXPECT_EQ(seen[0], seen[1]) << "both threads ran the one published list";
        EXPECT_EQ(bytes[0].size(), bytes[1].size());
        cache->AddRef();
        cache->Release();
    }
    // Losing a race is allowed, never required; what matters is that each round kept one cache.
    EXPECT_GE(GetManagedCommandCacheRaceLosses(), lossesBefore);
}
