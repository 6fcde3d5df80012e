/*
 * Checks how game objects and components pass through the binary writer, the plain and
 * byte-swapped readers, the type tree builder, the version-tolerant reader and the reference
 * remapper. The usual path is to fill a source object, write it to a byte buffer, patch or swap
 * some bytes, read them into a bare target and compare fields. References are written as run-time
 * instance IDs, so a target resolves to the very components the source owns, and the source has to
 * outlive the read. Older or reordered forms come from small layout structs written together with
 * the type tree that describes them.
 */
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Bytes = LabelVector<uint8_t>;

// The flags used here have to be repeated on the read. With kDontTransferComponentGameObject the
// buffer starts with the layer, so a reader without that flag would take a layer of 3 for a
// component count of 3.
Bytes Write(Object& o, uint32_t flags = 0)
{
    Bytes bytes;
    BinaryStreamWriter writer(flags, bytes);
    o.TransferBinaryStreamWriter(writer);
    return bytes;
}

void Read(Object& o, const Bytes& bytes, uint32_t flags = 0)
{
    BinaryStreamReader reader(flags);
    MemoryRangeCacher readerSource(bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(readerSource, 0, bytes.size());
    o.TransferBinaryStreamReader(reader);
    // Staying in bounds would also hold for a read that stopped early, so the end position is
    // compared too. For the 47-byte "Player" object of the first test the cursor has to stop at
    // exactly 47.
    EXPECT_FALSE(reader.GetCursor().IsOutOfBounds());
    EXPECT_EQ(bytes.size(), reader.GetCursor().GetPosition());
}

// Expects the byte order opposite to what Write produces, so the buffer has to come from
// BigEndianForm. Swapping changes no sizes, which is why the same end position check holds as in
// Read.
void ReadSwapped(Object& o, const Bytes& bytes, uint32_t flags = 0)
{
    SwappedBinaryStreamReader reader(flags);
    MemoryRangeCacher readerSource(bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(readerSource, 0, bytes.size());
    o.TransferSwappedBinaryStreamReader(reader);
    EXPECT_FALSE(reader.GetCursor().IsOutOfBounds());
    EXPECT_EQ(bytes.size(), reader.GetCursor().GetPosition());
}

void BuildTree(Object& o, TypeTree& tree, uint32_t flags = 0)
{
    // Clearing first lets a test build several trees into one TypeTree, as the flag test does for
    // a game object and then a component; nodes of the earlier tree must not be counted with the
    // new ones.
    tree.Reset();
    TypeTreeBuilder builder(tree, flags);
    o.TransferTypeTreeBuilder(builder);
}

// `stored` describes the bytes and may differ from the current layout of `o`. The flags go to the
// reader alone; the tree passed in is used as it was built.
void ReadTolerant(Object& o, const TypeTree& stored, const Bytes& bytes, uint32_t flags = 0)
{
    MemoryRangeCacher readerSource(bytes.data(), bytes.size(), "test");
    VersionTolerantReader reader(flags, TypeTreeIterator(&stored, 0), readerSource, 0, bytes.size());
    o.TransferVersionTolerantReader(reader);
    // Only the bounds are checked here. Fields are looked up through the stored tree and can be
    // read in another order than they lie in the data, so the final cursor position need not be
    // the end of the buffer.
    EXPECT_FALSE(reader.GetCursor().IsOutOfBounds());
}

// Writes any layout class (the stored side of the version-tolerant tests) with its tree.
template <typename T> Bytes WriteLayout(T& layout, TypeTree& tree)
{
    // The tree and the bytes come from the same Transfer method and the same root name, so they
    // describe one layout. The flags are 0 for both, and a tree made with other flags could list
    // fields that the bytes lack.
    GenerateTypeTree(layout, "GameObject", tree, 0);
    Bytes bytes;
    BinaryStreamWriter writer(0, bytes);
    writer.TransferRoot(layout, "GameObject");
    return bytes;
}

// Copies the bytes instead of casting the pointer because fields are packed without regard to
// their size: the second path ID is a 64-bit value at offset 20. Nothing checks the range, so
// callers make sure of the buffer size first, and T has to be trivially copyable.
template <typename T> T ReadAt(const Bytes& bytes, size_t offset)
{
    T value;
    memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Byte-swaps a value in place at `offset` (builds the big-endian form of a known layout).
void SwapAt(Bytes& bytes, size_t offset, size_t size)
{
    // Swaps mirrored pairs up to the middle. For size 4 that is bytes 0 and 3, then 1 and 2; for
    // size 2 it is a single swap.
    for (size_t i = 0; i < size / 2; ++i)
        std::swap(bytes[offset + i], bytes[offset + size - 1 - i]);
}

// The big-endian form of a written game object with two components and the name `name`: every
// multi-byte value swapped in place (the component count and both references, the layer, the
// name's length, the tag after the name's padding).
Bytes BigEndianForm(const Bytes& bytes, const char* name)
{
    Bytes swapped = bytes;
    SwapAt(swapped, 0, 4);
    // Two references of 12 bytes each follow the 4-byte count, so the loop runs for offsets 4 and
    // 16 and ends at 28, where the layer lies. The 4-byte file ID and the 8-byte path ID are
    // separate values and are swapped separately. With another number of components these fixed
    // offsets would hit the wrong fields.
    for (size_t at = 4; at < 28; at += 12)
    {
        SwapAt(swapped, at, 4);
        SwapAt(swapped, at + 4, 8);
    }
    SwapAt(swapped, 28, 4);
    SwapAt(swapped, 32, 4);
    // The tag follows the name's characters, which start at 36 and are padded to a multiple of 4.
    // "Player" has 6 characters, (6 + 3) & ~3 gives 8, so the tag is at 44; "Tolerant" has 8 and
    // also gives 44. The characters and the one-byte active flag have no byte order and stay as
    // they are.
    SwapAt(swapped, 36 + ((strlen(name) + 3) & ~size_t(3)), 2);
    return swapped;
}

// One expected node of a type tree. The path is relative to the root, with an empty path for the
// root itself, a byte size of -1 marks a node without a fixed size, and the level is the depth
// below the root.
struct TypeTreeRow
{
    const char* path;
    const char* type;
    int32_t byteSize;
    int level;
};

// Keeps three lists because the objects need different clean-up: sources own their components,
// targets only borrow them, and loose objects belong to no game object.
class GameObjectTransfer : public ::testing::Test
{
  protected:
    // The object comes with one component, a Transform at index 0. Components that a test adds
    // therefore start at index 1, and an untouched object writes a component count of 1.
    GameObject* Make(const char* name = "Source")
    {
        GameObject* go = MakeGameObject(name, false);
        made.push_back(go);
        return go;
    }
    // Produces a game object without even a Transform, so that whatever its component list holds
    // after a read came from the data. Use this for targets and not for sources, since TearDown
    // empties its list without destroying the components.
    GameObject* MakeBare()
    {
        GameObject* go =
            static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        go->ResetDefaults();
        targets.push_back(go);
        return go;
    }
    void TearDown() override
    {
        // Targets read from a source share its components: they go first, with empty lists.
        for (GameObject* go : targets)
        {
            go->GetComponentContainerInternal().clear();
            DestroySingleObject(go);
        }
        for (GameObject* go : made)
            DestroyGameObjectTree(go);
        for (Object* o : loose)
            DestroySingleObject(o);
    }
    std::vector<GameObject*> made;
    std::vector<GameObject*> targets;
    std::vector<Object*> loose;
};

// Layout of version 4 and older: the component list as (class ID, reference) pairs.
struct GameObjectV4
{
    // The version is a field and not a constant so that a test can store the same layout as
    // version 2 or 3 and reach the rules that depend on the stored version.
    int version = 4;
    std::vector<std::pair<int32_t, PPtr<Component>>> components;
    uint32_t layer = 0;
    std::string name;
    uint16_t tag = 0;
    bool active = false;

    static const char* GetTypeString() { return "GameObject"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(version);
        t.Transfer(components, "m_Component");
        t.Transfer(layer, "m_Layer");
        t.Transfer(name, "m_Name");
        t.Transfer(tag, "m_Tag");
        t.Transfer(active, "m_IsActive");
    }
};

// Has the same type name, field name and 12-byte content as an entry of the current component
// list, so a list of these is stored in the version 5 form and not as old pairs.
struct ComponentPairLayout
{
    PPtr<Component> component;
    static const char* GetTypeString() { return "ComponentPair"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(component, "component"); }
};

// Version 5 with the fields in another order, the tag missing and the layer stored as a 16-bit value.
struct GameObjectShuffled
{
    std::vector<ComponentPairLayout> components;
    bool active = true;
    std::string name;
    uint16_t layer = 0;

    static const char* GetTypeString() { return "GameObject"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(5);
        t.Transfer(active, "m_IsActive");
        t.Transfer(name, "m_Name");
        t.Transfer(layer, "m_Layer");
        t.Transfer(components, "m_Component");
    }
};

// Answers remap requests from a fixed table and keeps a record of them. An ID is recorded before
// the lookup, so `seen` also lists IDs that are not in the table; those are returned unchanged. If
// `map` held an ID twice, the first entry would win.
class RecordingRemap : public GenerateIDFunctor
{
  public:
    int32_t GenerateInstanceID(int32_t id, uint32_t metaFlags) override
    {
        seen.push_back({id, metaFlags});
        for (auto& m : map)
            if (m.first == id)
                return m.second;
        return id;
    }
    std::vector<std::pair<int32_t, int32_t>> map;
    std::vector<std::pair<int32_t, uint32_t>> seen;
};
} // namespace

TEST_F(GameObjectTransfer, StreamLayoutWithoutFileRemappingHoldsInstanceIDs)
{
    GameObject* go = Make("Player");
    RecordingComponent* extra = AddComponent<RecordingComponent>(go, "x");
    go->SetLayerFromData(5);
    go->SetTagFromData(7);
    go->SetSelfActiveFromData(true);

    const Bytes bytes = Write(*go);
    // count, 2 x (file ID, path ID), layer, name (4 + 6 bytes, padded to 12), tag, active.
    ASSERT_EQ(4u + 2 * 12 + 4 + 12 + 2 + 1, bytes.size());
    EXPECT_EQ(2, ReadAt<int32_t>(bytes, 0));
    // Without file remapping the file ID slot carries the instance ID itself and the path ID stays
    // 0. The second reference starts 12 bytes later, at 16, with its path ID at 20.
    EXPECT_EQ(go->GetComponentAtIndex(0).GetInstanceID(), ReadAt<int32_t>(bytes, 4));
    EXPECT_EQ(0, ReadAt<int64_t>(bytes, 8));
    EXPECT_EQ(extra->GetInstanceID(), ReadAt<int32_t>(bytes, 16));
    EXPECT_EQ(0, ReadAt<int64_t>(bytes, 20));
    EXPECT_EQ(5u, ReadAt<uint32_t>(bytes, 28));
    EXPECT_EQ(6, ReadAt<int32_t>(bytes, 32));
    EXPECT_EQ(0, memcmp(bytes.data() + 36, "Player", 6));
    EXPECT_EQ(7, ReadAt<uint16_t>(bytes, 44));
    EXPECT_EQ(1, bytes[46]);
}

TEST_F(GameObjectTransfer, StreamAndSwappedReadersRestoreEveryField)
{
    GameObject* go = Make("A name that is longer than any inline string buffer would hold");
    RecordingComponent* extra = AddComponent<RecordingComponent>(go, "x");
    go->SetLayerFromData(31);
    go->SetTagFromData(20001);
    go->SetSelfActiveFromData(true);
    const Bytes bytes = Write(*go);

    const Bytes swapped = BigEndianForm(bytes, go->GetName());

    // Both readers face the same expectations. Each pass takes a new target, so a field that the
    // second reader failed to set could not be hidden by a value left from the first.
    for (int swappedForm = 0; swappedForm < 2; ++swappedForm)
    {
        SCOPED_TRACE(swappedForm);
        GameObject* target = MakeBare();
        if (swappedForm)
            ReadSwapped(*target, swapped);
        else
            Read(*target, bytes);
        ASSERT_EQ(2u, target->GetComponentCount());
        EXPECT_EQ(&go->GetComponentAtIndex(0), &target->GetComponentAtIndex(0));
        EXPECT_EQ(extra, &target->GetComponentAtIndex(1));
        // The type index is not part of the stored data, which holds references only. It has to be
        // worked out from the resolved component during the read.
        EXPECT_EQ(static_cast<int32_t>(TypeOf<RecordingComponent>()->runtimeTypeIndex),
                  target->GetComponentContainer()[1].typeIndex);
        EXPECT_EQ(static_cast<int32_t>(TypeOf<Transform>()->runtimeTypeIndex),
                  target->GetComponentContainer()[0].typeIndex);
        EXPECT_EQ(31u, target->GetLayer());
        EXPECT_STREQ(go->GetName(), target->GetName());
        EXPECT_EQ(20001, target->GetTag());
        EXPECT_TRUE(target->IsSelfActive());
    }
}

// A game object answers for the list it holds: one whose empty list answered a message answers
// anew once a list is read into it, as one never asked does, under either stream reader.
TEST_F(GameObjectTransfer, AnAnswerGivenBeforeAListIsReadIsNotKept)
{
    GameObject* go = Make("Receiver");
    AddComponent<RecordingComponent>(go, "r");
    const Bytes bytes = Write(*go);
    // The four combinations cover both readers with and without an earlier question. The bare
    // target has no components, so its first answer is false; the list read afterwards holds a
    // RecordingComponent, which turns the answer to true.
    for (const bool swappedForm : {false, true})
        for (const bool askedBefore : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "swapped " << swappedForm << ", asked before " << askedBefore);
            const Bytes stored = swappedForm ? BigEndianForm(bytes, go->GetName()) : bytes;
            GameObject* target = MakeBare();
            if (askedBefore)
            {
                EXPECT_FALSE(target->WillHandleMessage(kOnTransformChanged));
            }
            if (swappedForm)
                ReadSwapped(*target, stored);
            else
                Read(*target, stored);
            ASSERT_EQ(2u, target->GetComponentCount());
            EXPECT_TRUE(target->WillHandleMessage(kOnTransformChanged));
            EXPECT_TRUE(target->WillHandleMessage(kOnTransformChanged)) << "asked again";
        }
}

TEST_F(GameObjectTransfer, UnresolvedReferenceLeavesANullEntryWithTypeIndexZero)
{
    GameObject* go = Make();
    Bytes bytes = Write(*go);
    const int32_t missing = -999999; // a run-time ID no object carries
    // Offset 4 is the file ID of the first reference, right after the count. The count still says
    // 1, so the list keeps one entry and the positions of the others would not shift; the old pair
    // form, tested further down, drops such an entry instead.
    memcpy(bytes.data() + 4, &missing, 4);
    GameObject* target = MakeBare();
    Read(*target, bytes);
    ASSERT_EQ(1u, target->GetComponentCount());
    EXPECT_EQ(nullptr, target->GetComponentContainer()[0].component);
    EXPECT_EQ(0, target->GetComponentContainer()[0].typeIndex);
}

TEST_F(GameObjectTransfer, LayerOutsideTheMaskRangeIsRefusedOnRead)
{
    GameObject* go = Make();
    Bytes bytes = Write(*go);
    const uint32_t layer = 40;
    // With a single component the layer follows the count and one reference: 4 + 12 = 16. The
    // value 40 is above 31, so the target keeps the 0 from its defaults and logs one message,
    // while the remaining fields are still read to the end of the buffer.
    memcpy(bytes.data() + 16, &layer, 4);
    GameObject* target = MakeBare();
    ConsoleCapture log;
    Read(*target, bytes);
    EXPECT_EQ(0u, target->GetLayer());
    EXPECT_EQ(1, log.Count("The layer needs to be in the range [0...31]"));
}

TEST_F(GameObjectTransfer, HostileComponentCountFailsTheReadWithoutAllocating)
{
    GameObject* go = Make();
    Bytes bytes = Write(*go);
    // Covers a negative count and one far beyond the data: 0x7fffffff entries of 12 bytes would
    // need about 25.8 billion bytes. Both have to end with the cursor out of bounds and an empty
    // list.
    for (int32_t count : {-1, 0x7fffffff})
    {
        memcpy(bytes.data(), &count, 4);
        GameObject* target = MakeBare();
        // The reader is set up by hand because Read expects the cursor to stay in bounds, and here
        // the opposite is the wanted result.
        BinaryStreamReader reader(0);
        MemoryRangeCacher readerSource(bytes.data(), bytes.size(), "test");
        reader.GetCursor().Begin(readerSource, 0, bytes.size());
        target->TransferBinaryStreamReader(reader);
        EXPECT_TRUE(reader.GetCursor().IsOutOfBounds());
        EXPECT_EQ(0u, target->GetComponentCount());
    }
}

TEST_F(GameObjectTransfer, FlagLeavesOutComponentListAndGameObjectLink)
{
    GameObject* go = Make("Ab");
    go->SetLayerFromData(3);
    const Bytes bytes = Write(*go, kDontTransferComponentGameObject);
    // The layer comes first; name "Ab" padded to 4, tag, active.
    ASSERT_EQ(4u + 8 + 2 + 1, bytes.size());
    EXPECT_EQ(3u, ReadAt<uint32_t>(bytes, 0));
    // A component with no fields of its own: under the flag nothing of Component's is left.
    RecordingComponent* plain = AddComponent<RecordingComponent>(go, "plain");
    EXPECT_EQ(0u, Write(*plain, kDontTransferComponentGameObject).size());

    GameObject* target = MakeBare();
    Read(*target, bytes, kDontTransferComponentGameObject);
    EXPECT_EQ(0u, target->GetComponentCount());
    EXPECT_EQ(3u, target->GetLayer());
    EXPECT_STREQ("Ab", target->GetName());

    TypeTree tree;
    BuildTree(*go, tree, kDontTransferComponentGameObject);
    EXPECT_TRUE(TypeTreeIterator(&tree, 0).FindByPath("m_Component").IsNull());
    BuildTree(*plain, tree, kDontTransferComponentGameObject);
    // The one node left is the root, which matches the empty buffer written for the same component
    // above.
    EXPECT_EQ(1u, tree.m_Nodes.size());
}

TEST_F(GameObjectTransfer, ComponentLinkRoundTripsAndResolvesTheGameObject)
{
    GameObject* go = Make();
    Component& t = *AddComponent<RecordingComponent>(go, "link");
    const Bytes bytes = Write(t);
    // The link to the game object is the only thing stored: a 4-byte file ID and an 8-byte path
    // ID. RecordingComponent adds no fields of its own.
    ASSERT_EQ(12u, bytes.size());
    EXPECT_EQ(go->GetInstanceID(), ReadAt<int32_t>(bytes, 0));

    RecordingComponent* other = static_cast<RecordingComponent*>(
        Object::Produce(TypeOf<RecordingComponent>(), 0, kMemBaseObject, kCreateObjectDefault));
    loose.push_back(other);
    Read(*other, bytes);
    EXPECT_EQ(go, other->GetGameObjectPtr());
    // The link was set by the read alone and the game object's list does not hold `other`. It is
    // cut before TearDown, which destroys the game object first and `other` after it.
    other->SetGameObjectInternal(nullptr);
}

TEST_F(GameObjectTransfer, TypeTreesOfGameObjectAndComponent)
{
    GameObject* go = Make();
    TypeTree tree;
    BuildTree(*go, tree);
    // Sizes add up from the leaves: 4 for the file ID and 8 for the path ID give 12 for the
    // reference and for the pair around it. Anything that contains an array or a string has -1,
    // and so has the root.
    const TypeTreeRow rows[] = {
        {"", "GameObject", -1, 0},
        {"m_Component", "vector", -1, 1},
        {"m_Component.Array", "Array", -1, 2},
        {"m_Component.Array.size", "int", 4, 3},
        {"m_Component.Array.data", "ComponentPair", 12, 3},
        {"m_Component.Array.data.component", "PPtr<Component>", 12, 4},
        {"m_Component.Array.data.component.m_FileID", "int", 4, 5},
        {"m_Component.Array.data.component.m_PathID", "SInt64", 8, 5},
        {"m_Layer", "unsigned int", 4, 1},
        {"m_Name", "string", -1, 1},
        {"m_Name.Array.data", "char", 1, 3},
        {"m_Tag", "UInt16", 2, 1},
        {"m_IsActive", "bool", 1, 1},
    };
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ("Base", root.Name());
    EXPECT_EQ(5, root->m_Version);
    for (const TypeTreeRow& row : rows)
    {
        SCOPED_TRACE(row.path);
        // The root has no path of its own, so the empty path selects it directly and the other
        // rows are searched from it.
        TypeTreeIterator n = row.path[0] ? root.FindByPath(row.path) : root;
        ASSERT_FALSE(n.IsNull());
        EXPECT_STREQ(row.type, n.Type());
        EXPECT_EQ(row.byteSize, n->m_ByteSize);
        EXPECT_EQ(row.level, n->m_Level);
    }
    // Comparing the masked value with the mask asks for both bits; a test against zero would
    // already pass with one of them.
    EXPECT_EQ(0x41u, root.FindByPath("m_Component")->m_MetaFlag & 0x41u);
    EXPECT_NE(0u, root.FindByPath("m_Component.Array.data.component.m_FileID")->m_MetaFlag & kNotEditableMetaFlag);
    EXPECT_NE(0u, root.FindByPath("m_Name.Array")->m_MetaFlag & kAlignBytesFlag);
    // Fields in stored order.
    std::vector<std::string> order;
    // Walks the direct children only. The order matters because the plain stream readers look up
    // no names and take the fields as they come.
    for (TypeTreeIterator c = root.Children(); !c.IsNull(); c = c.Next())
        order.push_back(c.Name());
    EXPECT_EQ((std::vector<std::string>{"m_Component", "m_Layer", "m_Name", "m_Tag", "m_IsActive"}), order);

    BuildTree(go->GetComponentAtIndex(0), tree);
    TypeTreeIterator component(&tree, 0);
    EXPECT_STREQ("Transform", component.Type());
    TypeTreeIterator link = component.FindByPath("m_GameObject");
    ASSERT_FALSE(link.IsNull());
    EXPECT_STREQ("PPtr<GameObject>", link.Type());
    EXPECT_EQ(0x41u, link->m_MetaFlag & 0x41u);
    EXPECT_EQ(12, link->m_ByteSize);
}

TEST_F(GameObjectTransfer, VersionTolerantReaderMatchesTheStreamReader)
{
    GameObject* go = Make("Tolerant");
    RecordingComponent* extra = AddComponent<RecordingComponent>(go, "x");
    go->SetLayerFromData(9);
    go->SetTagFromData(4);
    go->SetSelfActiveFromData(true);
    TypeTree tree;
    // The tree is built from the same object and with the same flags as the bytes, so this is the
    // case without any layout difference. Results should equal those of the plain reader.
    BuildTree(*go, tree);
    const Bytes bytes = Write(*go);

    GameObject* target = MakeBare();
    ReadTolerant(*target, tree, bytes);
    ASSERT_EQ(2u, target->GetComponentCount());
    EXPECT_EQ(extra, &target->GetComponentAtIndex(1));
    EXPECT_EQ(9u, target->GetLayer());
    EXPECT_EQ(4, target->GetTag());
    EXPECT_STREQ("Tolerant", target->GetName());
    EXPECT_TRUE(target->IsSelfActive());

    // Big-endian data under the swap flag.
    const Bytes swapped = BigEndianForm(bytes, "Tolerant");
    GameObject* big = MakeBare();
    // The tree itself is not swapped; the flag concerns the data bytes only.
    ReadTolerant(*big, tree, swapped, kSwapEndianess);
    ASSERT_EQ(2u, big->GetComponentCount());
    EXPECT_EQ(extra, &big->GetComponentAtIndex(1));
    EXPECT_EQ(9u, big->GetLayer());
    EXPECT_EQ(4, big->GetTag());
    EXPECT_STREQ("Tolerant", big->GetName());
}

TEST_F(GameObjectTransfer, VersionTolerantReaderFindsReorderedConvertedAndMissingFields)
{
    // The layer is stored with 16 bits while the current field has 32, so the read depends on a
    // conversion between the two types. The conversions have to be registered before the reader
    // runs.
    RegisterBuiltinConversions();
    GameObject* go = Make();
    GameObjectShuffled stored;
    stored.components.push_back({PPtr<Component>(go->GetComponentAtIndex(0).GetInstanceID())});
    stored.name = "Shuffled";
    stored.layer = 12;
    stored.active = true;
    TypeTree tree;
    const Bytes bytes = WriteLayout(stored, tree);

    GameObject* target = MakeBare();
    // A value other than the default shows that a field missing from the stored tree is left alone
    // and not reset to 0.
    target->SetTagFromData(33); // not stored: kept
    ReadTolerant(*target, tree, bytes);
    ASSERT_EQ(1u, target->GetComponentCount());
    EXPECT_EQ(&go->GetComponentAtIndex(0), &target->GetComponentAtIndex(0));
    EXPECT_EQ(12u, target->GetLayer());
    EXPECT_STREQ("Shuffled", target->GetName());
    EXPECT_EQ(33, target->GetTag());
    EXPECT_TRUE(target->IsSelfActive());
}

TEST_F(GameObjectTransfer, OldPairFormAppendsResolvedComponentsWithTheirOwnClass)
{
    GameObject* go = Make();
    RecordingComponent* extra = AddComponent<RecordingComponent>(go, "x");
    GameObjectV4 stored;
    // The stored class IDs are wrong on purpose: the component's own class is used.
    stored.components.push_back({12345, PPtr<Component>(go->GetComponentAtIndex(0).GetInstanceID())});
    stored.components.push_back({1, PPtr<Component>(-999999)}); // resolves to nothing: dropped
    stored.components.push_back({4, PPtr<Component>(extra->GetInstanceID())});
    stored.layer = 2;
    stored.name = "Old";
    TypeTree tree;
    const Bytes bytes = WriteLayout(stored, tree);
    EXPECT_STREQ("pair", TypeTreeIterator(&tree, 0).FindByPath("m_Component.Array.data").Type());

    // The old form is read even under the flag that leaves out the current list.
    for (uint32_t flags : {0u, uint32_t(kDontTransferComponentGameObject)})
    {
        SCOPED_TRACE(flags);
        GameObject* target = MakeBare();
        ReadTolerant(*target, tree, bytes, flags);
        ASSERT_EQ(2u, target->GetComponentCount());
        EXPECT_EQ(&go->GetComponentAtIndex(0), &target->GetComponentAtIndex(0));
        EXPECT_EQ(static_cast<int32_t>(TypeOf<Transform>()->runtimeTypeIndex),
                  target->GetComponentContainer()[0].typeIndex);
        EXPECT_EQ(extra, &target->GetComponentAtIndex(1));
        EXPECT_EQ(static_cast<int32_t>(TypeOf<RecordingComponent>()->runtimeTypeIndex),
                  target->GetComponentContainer()[1].typeIndex);
        EXPECT_EQ(2u, target->GetLayer());
        EXPECT_STREQ("Old", target->GetName());
    }
}

TEST_F(GameObjectTransfer, VersionThreePrefabsLoadActiveScenesKeepTheirFlag)
{
    struct Case
    {
        int version;
        bool persistent;
        bool expectActive;
    };
    // The stored flag is false in each case, so a true result can only come from the version rule.
    // It applies to versions 2 and 3 on persistent objects; version 4, or version 3 on a
    // non-persistent object, keeps the stored false.
    const Case cases[] = {{3, true, true}, {3, false, false}, {4, true, false}, {2, true, true}};
    for (const Case& c : cases)
    {
        // Packs both inputs into one number for the failure message: version 3 and persistent
        // shows as 31, version 3 and not persistent as 30.
        SCOPED_TRACE(c.version * 10 + c.persistent);
        GameObjectV4 stored;
        stored.version = c.version;
        stored.active = false;
        TypeTree tree;
        const Bytes bytes = WriteLayout(stored, tree);
        GameObject* target = MakeBare();
        // Has to be set before the read, since the rule looks at the object's persistent state
        // while its data is being loaded.
        target->SetIsPersistent(c.persistent);
        ReadTolerant(*target, tree, bytes);
        EXPECT_EQ(c.expectActive, target->IsSelfActive());
        target->SetIsPersistent(false);
    }
}

TEST_F(GameObjectTransfer, RemapperVisitsAndRewritesComponentReferences)
{
    GameObject* go = Make();
    RecordingComponent* a = AddComponent<RecordingComponent>(go, "a");
    // Made as an InheritingComponent so that the replacement has another class than the component
    // it replaces. The type index checked below can then only be right if it was worked out anew.
    RecordingComponent* b = static_cast<RecordingComponent*>(
        Object::Produce(TypeOf<InheritingComponent>(), 0, kMemBaseObject, kCreateObjectDefault));
    loose.push_back(b);

    RecordingRemap remap;
    // The first entry replaces one component by another, the second maps the Transform to 0,
    // meaning no object. Clean-up at the end relies on this order, as it takes the Transform's ID
    // from map[1].
    remap.map = {{a->GetInstanceID(), b->GetInstanceID()}, {go->GetComponentAtIndex(0).GetInstanceID(), 0}};
    {
        // With false as its last argument the remapper asks for each new ID but leaves the
        // references as they are, even though the table has replacements for both.
        PPtrRemapper visit(remap, 0, false);
        go->TransferPPtrRemapper(visit);
    }
    ASSERT_EQ(2u, remap.seen.size());
    EXPECT_EQ(0x41u, remap.seen[0].second);
    EXPECT_EQ(a, &go->GetComponentAtIndex(1)); // not written back

    remap.seen.clear();
    PPtrRemapper rewrite(remap, 0, true);
    go->TransferPPtrRemapper(rewrite);
    const auto& list = go->GetComponentContainer();
    // A reference mapped to 0 keeps its place as an empty entry with type index 0, so the replaced
    // component is still found at index 1.
    EXPECT_EQ(nullptr, list[0].component);
    EXPECT_EQ(0, list[0].typeIndex);
    EXPECT_EQ(b, list[1].component);
    EXPECT_EQ(static_cast<int32_t>(TypeOf<InheritingComponent>()->runtimeTypeIndex), list[1].typeIndex);

    // The component's own link, and nothing under the flag.
    RecordingRemap toNothing;
    toNothing.map = {{go->GetInstanceID(), 0}};
    PPtrRemapper skip(toNothing, kDontTransferComponentGameObject, true);
    a->TransferPPtrRemapper(skip);
    EXPECT_TRUE(toNothing.seen.empty());
    PPtrRemapper unlink(toNothing, 0, true);
    a->TransferPPtrRemapper(unlink);
    ASSERT_EQ(1u, toNothing.seen.size());
    EXPECT_EQ(0x41u, toNothing.seen[0].second);
    EXPECT_EQ(nullptr, a->GetGameObjectPtr());

    // Put the list back so that tear-down destroys what the game object owns.
    go->GetComponentContainerInternal().clear();
    go->AppendComponentPair(static_cast<Transform*>(InstanceIDToObjectNoLoad(remap.map[1].first)));
    go->AppendComponentPair(a);
}
